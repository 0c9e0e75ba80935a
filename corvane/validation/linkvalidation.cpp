#include "linkvalidation.h"

#include <QRegularExpression>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace linkvalidation {

namespace {

std::vector<Target> targets(const std::vector<ReportItem>& items, const QString& status,
                            bool needsLinkedOn) {
    std::vector<Target> found;
    for (std::size_t row = 0; row < items.size(); ++row) {
        const ReportItem& item = items[row];
        if (item.Status == status && !(needsLinkedOn && item.LinkedOn.isEmpty()))
            found.push_back({int(row), item.URL, item.LinkedOn});
    }
    return found;
}

} // namespace

std::vector<Target> ContactedTargets(const std::vector<ReportItem>& items) {
    return targets(items, u"Contacted"_s, false);
}

std::vector<Target> KnownLinkTargets(const std::vector<ReportItem>& items) {
    return targets(items, u"Linked"_s, true);
}

QString KnownPageAddress(const QString& linkedOn) {
    static const QRegularExpression rankSuffix(u" \\(PR: [0-9]+\\)$"_s);
    QString address = linkedOn;
    address.remove(rankSuffix);
    return address;
}

QString LinkedOnText(const QString& page, int pageRank) {
    return page + u" (PR: "_s + QString::number(pageRank) + u')';
}

QString NotCheckedStatus(const QString& reason) {
    return u"Not checked: "_s + reason;
}

QString SiteReason(const QString& site, const QString& reason) {
    const QString host = QUrl(site).host();
    return (host.isEmpty() ? site : host) + u": "_s + reason;
}

void SiteReading::Begin(bool hasKnownPage) {
    knownPageNotRead_ = !hasKnownPage;
    pagesAnnounced_ = 0;
    startPageFailure_.reset();
}

void SiteReading::PageAnnounced() {
    ++pagesAnnounced_;
}

void SiteReading::PageNotRead(const QString& reason) {
    if (pagesAnnounced_ == 0)
        knownPageNotRead_ = true;
    else if (pagesAnnounced_ == 1)
        startPageFailure_ = reason;
}

std::optional<QString> SiteReading::NotCheckedReason() const {
    if (knownPageNotRead_ && startPageFailure_)
        return startPageFailure_;
    return std::nullopt;
}

void NotCheckedTally::Add(const QString& site, const QString& reason) {
    if (count_++ == 0)
        firstReason_ = SiteReason(site, reason);
}

QString NotCheckedTally::Text(int partners) const {
    if (count_ == 0)
        return {};
    return u"%1 of %2 partners could not be checked, so their status and Linked On URL are "
           u"unchanged.\n\nThe first reason: %3"_s.arg(count_)
               .arg(partners)
               .arg(firstReason_);
}

QString CompletedListStatus(const QString& linkedOn) {
    return linkedOn.isEmpty() ? kNotFound : kUnlinked;
}

std::optional<RowChange> ListOutcome(const QString& listStatus, const QString& linkedOn) {
    if (listStatus == kGood)
        return RowChange{u"Linked"_s, linkedOn};
    if (listStatus == kUnlinked)
        return RowChange{u"Unlinked"_s, QString()};
    return std::nullopt;
}

QString CompletedSingleStatus(bool linkGone) {
    return linkGone ? kPreviousGone : kNotFoundOnSite;
}

std::optional<RowChange> SaveOutcome(const QString& status, const QString& foundText) {
    if (status == kPreviousGone)
        return RowChange{u"Unlinked"_s, QString()};
    if (status == kLinkFoundOn)
        return RowChange{u"Linked"_s, foundText};
    return std::nullopt;
}

} // namespace linkvalidation
