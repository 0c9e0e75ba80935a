#include "linkcheck.h"

#include "corvane/report/linkhistory.h"
#include "corvane/report/reportmodel.h"
#include "corvane/search/crawlersources.h"
#include "fernwick/rpc/cfernwick.h"

#include <QTimer>

using namespace Qt::Literals::StringLiterals;
using namespace linkvalidation;

namespace {

constexpr int kStepMs = 500;

// What a row's list status tells of its link, for its history; nothing for a row whose
// check did not end.
std::optional<LinkHistory::Outcome> listHistoryOutcome(const QString& status) {
    if (status == kGood)
        return LinkHistory::Outcome::Linked;
    if (status == kUnlinked)
        return LinkHistory::Outcome::Lost;
    if (status == kNotFound)
        return LinkHistory::Outcome::NotLinked;
    return std::nullopt;
}

QTimer* timer(QObject* parent, const QString& name) {
    auto* t = new QTimer(parent);
    t->setObjectName(name);
    t->setInterval(kStepMs);
    return t;
}

} // namespace

LinkCheck::LinkCheck(ReportModel& report, const QString& crawlerProgram, QObject* parent)
    : QObject(parent), report_(report), crawlerProgram_(crawlerProgram),
      tmrScanNext_(timer(this, u"tmrScanNext"_s)),
      tmrStartSingle_(timer(this, u"tmrStartSingle"_s)) {
    connect(tmrScanNext_, &QTimer::timeout, this, &LinkCheck::scanNext);
    connect(tmrStartSingle_, &QTimer::timeout, this, [this] {
        tmrStartSingle_->stop();
        if (crawler_)
            crawler_->StartLinkCrawl();
    });
}

LinkCheck::~LinkCheck() = default;

void LinkCheck::StartCrawler() {
    // The owner is set first: a process that cannot start says so through OnStop.
    crawler_ = std::make_unique<cFernwick>(crawlerProgram_);
    crawler_->SetOwnerForm(this);
    crawler_->SetMaxDepth(10);
    // The ranks of the pages found come from the service the searches use.
    for (const auto& step : CrawlerSources::Load().Steps()) {
        if (!crawler_)
            return;
        step(*crawler_);
    }
}

bool LinkCheck::prepareCrawler(const QString& url, const QString& linkedOn) {
    // Each call serves the crawler's callbacks while it waits; a stop or a lost process
    // may have ended the check meanwhile.
    if (!crawler_)
        return false;
    crawler_->SetFindLinkURL(report_.LinkBackURL);
    if (crawler_)
        crawler_->SetStartURL(url);
    const QString knownPage = KnownPageAddress(linkedOn);
    if (crawler_)
        crawler_->SetValidLinkURL(knownPage);
    if (!crawler_)
        return false;
    reading_.Begin(!knownPage.isEmpty());
    return true;
}

void LinkCheck::CheckSingle(const Target& target) {
    singleRow_ = target.reportRow;
    listMode_ = false;
    if (prepareCrawler(target.url, target.linkedOn))
        tmrStartSingle_->start();
}

bool LinkCheck::SaveSingleOutcome() {
    if (!singleChange_)
        return false;
    if (singleRow_ >= 0 && singleRow_ < report_.Count()) {
        report_.SetStatus(singleRow_, singleChange_->status);
        report_.SetLinkedOn(singleRow_, singleChange_->linkedOn);
        const bool linked = !singleChange_->linkedOn.isEmpty();
        recordHistory(singleRow_,
                      linked ? LinkHistory::Outcome::Linked : LinkHistory::Outcome::Lost,
                      singleChange_->linkedOn);
        report_.MarkChanged();
    }
    return true;
}

void LinkCheck::AddListItem(const Target& target) {
    rows_.push_back({target, QString(), target.linkedOn});
}

void LinkCheck::CheckList() {
    // A check that has ended (its crawler lost) checks nothing and writes nothing.
    if (!crawler_)
        return;
    listMode_ = true;
    NextItem = 0;
    tmrScanNext_->start();
}

void LinkCheck::scanNext() {
    tmrScanNext_->stop();
    if (NextItem >= int(rows_.size())) {
        finishList();
        return;
    }
    const int row = NextItem;
    if (!prepareCrawler(rows_[std::size_t(row)].target.url, rows_[std::size_t(row)].linkedOn))
        return;
    rows_[std::size_t(row)].status = kChecking;
    ++NextItem;
    emit RowStarted(row);
    crawler_->StartLinkCrawl();
}

void LinkCheck::finishList() {
    for (const ListRow& row : rows_) {
        const std::optional<RowChange> change = ListOutcome(row.status, row.linkedOn);
        const int reportRow = row.target.reportRow;
        if (change && reportRow >= 0 && reportRow < report_.Count()) {
            report_.SetStatus(reportRow, change->status);
            report_.SetLinkedOn(reportRow, change->linkedOn);
        }
        if (row.notRead)
            recordHistory(reportRow, LinkHistory::Outcome::NotChecked, *row.notRead);
        else if (const auto outcome = listHistoryOutcome(row.status))
            recordHistory(reportRow, *outcome,
                          *outcome == LinkHistory::Outcome::Linked ? row.linkedOn : QString());
    }
    report_.MarkChanged();
    // Nothing is left to check: the crawler's process ends now.
    crawler_.reset();
    emit ListFinished(notChecked_.Text(int(rows_.size())));
}

LinkCheck::ListRow* LinkCheck::currentRow() {
    const int row = NextItem - 1;
    return row >= 0 && row < int(rows_.size()) ? &rows_[std::size_t(row)] : nullptr;
}

void LinkCheck::rowChecked(const QString& status) {
    if (ListRow* row = currentRow()) {
        row->status = status;
        emit RowChecked(NextItem - 1, status, row->linkedOn);
    }
    tmrScanNext_->start();
}

void LinkCheck::recordHistory(int reportRow, LinkHistory::Outcome outcome, const QString& reason) {
    if (reportRow < 0 || reportRow >= report_.Count())
        return;
    LinkHistory history = report_.History(reportRow);
    linkhistory::RecordCheck(history, checkDay_.isValid() ? checkDay_ : QDate::currentDate(),
                             outcome, reason);
    report_.SetHistory(reportRow, history);
}

void LinkCheck::singleChecked(const SingleOutcome& outcome) {
    // Released also from inside one of its callbacks: its process ends once the call
    // has returned.
    crawler_.reset();
    singleChange_ = SaveOutcome(outcome.status, outcome.shown.value_or(QString()));
    emit SingleChecked(outcome);
}

void LinkCheck::OnScanPage(const QString& URL) {
    reading_.PageAnnounced();
    emit PageScanned(URL);
}

void LinkCheck::OnPageNotRead(const QString& /*URL*/, const QString& Reason) {
    reading_.PageNotRead(Reason);
}

void LinkCheck::OnLinkGone() {
    linkGone_ = true;
    emit LinkGone();
}

void LinkCheck::OnLinkVerified(const QString& URL, int PR) {
    if (listMode_) {
        rowChecked(kGood);
        return;
    }
    singleChecked({kPreviousValid, std::nullopt,
                   u"Previously Validated Link Found on: \r\n"_s + LinkedOnText(URL, PR)});
}

void LinkCheck::OnLinkFound(const QString& OnURL, const QString& FullLinkCode, int PR) {
    if (listMode_) {
        if (ListRow* row = currentRow())
            row->linkedOn = LinkedOnText(OnURL, PR);
        rowChecked(kGood);
        return;
    }
    singleChecked({kLinkFoundOn, LinkedOnText(OnURL, PR), FullLinkCode});
}

void LinkCheck::OnComplete() {
    // A site that could not be read is no evidence that its link is gone.
    const std::optional<QString> notRead = reading_.NotCheckedReason();
    if (listMode_) {
        ListRow* row = currentRow();
        if (row && notRead) {
            row->status = NotCheckedStatus(*notRead);
            row->notRead = notRead;
            notChecked_.Add(row->target.url, *notRead);
            emit RowNotChecked(NextItem - 1, *notRead);
            tmrScanNext_->start();
        } else {
            rowChecked(row ? CompletedListStatus(row->linkedOn) : QString());
        }
        return;
    }
    if (notRead) {
        singleChecked({kNotChecked, std::nullopt, kNotChecked + u"\r\nThe reason: "_s + *notRead});
        return;
    }
    const QString status = CompletedSingleStatus(linkGone_);
    singleChecked({status, u"Spider Complete..."_s, status});
}

void LinkCheck::OnStop() {
    const QString lostReason = crawler_ ? crawler_->LostReason() : QString();
    const bool started = crawler_ && crawler_->ProcessId() != 0;
    Release();
    if (lostReason.isEmpty())
        emit Stopped();
    else
        emit CrawlerLost(lostReason, started);
}

bool LinkCheck::Working() {
    if (!crawler_)
        return false;
    const bool working = crawler_->Working();
    return crawler_ && working;
}

void LinkCheck::Stop() {
    if (crawler_)
        crawler_->StopCrawl(); // answered by OnStop
    // A check that ended meanwhile has no crawler left to stop.
    Release();
}

void LinkCheck::Close() {
    // A crawler found lost by the question whether it works has not told us yet.
    if (crawler_ && !crawler_->LostReason().isEmpty())
        OnStop();
    else
        Release();
}

void LinkCheck::Release() {
    tmrScanNext_->stop();
    tmrStartSingle_->stop();
    crawler_.reset();
}
