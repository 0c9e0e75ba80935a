/*
 * Implements the results window, which is itself the report model it shows: its grid views Rows(),
 * and the edit, summary and link-back dialogs are given *this. A CrawlerPool collects the search
 * results. Each result is added through AddResult, and the title is restamped once per pass of the
 * event loop. When the pool finishes or loses its last crawler, collectionEnded and then
 * FinishCollecting hide the panel and sort the rows by PR. Many menu items only emit a request
 * signal for other code to act on. Closing while collecting is deferred: the pool is stopped, and
 * tmrUnload_ closes the window once the stop has arrived.
 */
#include "frmmain.h"

#include "corvane/app/modmain.h"
#include "corvane/app/resultslayout.h"
#include "corvane/platform/lynxgrid.h"
#include "corvane/platform/messageboxes.h"
#include "corvane/platform/windowlook.h"
#include "corvane/results/collectingpanel.h"
#include "corvane/results/frmabout.h"
#include "corvane/results/frmedititem.h"
#include "corvane/results/frmsetlinkback.h"
#include "corvane/results/frmsummary.h"
#include "corvane/results/reportcommands.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// The start of every caption; the file name follows, with "*" while there are unsaved changes.
const QString kCaption = u"Corvane Search Results - "_s;
// The narrowest the URL column gets when it is fitted to the grid's visible width.
constexpr int kUrlLeastTwips = 1500;
// Of the screen's free area, what a results window takes when it opens the first time.
constexpr double kShareOfScreen = 0.8;

// Converts twips to pixels through LynxGrid::TwipsToPixels.
int twips(int value) {
    return LynxGrid::TwipsToPixels(value);
}

// The widths of the report's columns, in twips, in the order of ReportModel::Column.
constexpr int kColumnWidths[] = {900, 3000, 900, 750, 900, 1500, 900, 1050, 900};

} // namespace

// The model is attached before the widths are set, and kColumnWidths is indexed by column, so the
// grid must not have more columns than that table has entries.
frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(u"frmMain"_s);
    setWindowTitle(kCaption + u"Untitled *"_s);
    resize(twips(11880), twips(6615));

    auto* central = new QWidget(this);
    PaintGreyBackground(*central);
    setCentralWidget(central);

    lblListTitle_ = new QLabel(Title(), central);
    lblListTitle_->setObjectName(u"lblListTitle"_s);
    // The title's height is 270 twips or the label's own size hint, whichever is taller.
    lblListTitle_->setFixedHeight(std::max(twips(270), lblListTitle_->sizeHint().height()));
    lblListTitle_->setAlignment(Qt::AlignCenter);
    lblListTitle_->setFrameShape(QFrame::Box);
    lblListTitle_->setAutoFillBackground(true);
    QPalette titleColours = lblListTitle_->palette();
    titleColours.setColor(QPalette::Window, QColor(0xc0, 0xc0, 0xc0));
    lblListTitle_->setPalette(titleColours);

    grdResults_ = new LynxGrid(central);
    grdResults_->setObjectName(u"grdResults"_s);
    grdResults_->setFrameShape(QFrame::NoFrame);
    grdResults_->SetModel(Rows());
    for (int col = 0; col < grdResults_->ColumnCount(); ++col)
        grdResults_->SetColWidth(col, kColumnWidths[col]);
    grdResults_->SetRowHeightMin(300);
    // Resizes of the grid's visible area reach eventFilter, which refits the URL column.
    grdResults_->viewport()->installEventFilter(this);

    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(twips(30));
    layout->addWidget(lblListTitle_);
    layout->addWidget(grdResults_);

    // The panel is a child of the central widget but not part of its layout, so it floats over the
    // grid at the geometry it sets for itself.
    picCollecting_ = new CollectingPanel(central);
    PaintGreyBackground(*picCollecting_);

    tmrUnload_ = new QTimer(this);
    tmrUnload_->setObjectName(u"tmrUnload"_s);
    tmrUnload_->setInterval(500);

    createMenus();
    // This runs after the grid has its columns and default widths, since saved widths and sorting
    // are applied over them.
    restoreLayout();

    connect(&Rows(), &ReportRows::TitleChanged, lblListTitle_, &QLabel::setText);
    connect(&Rows(), &ReportRows::ChangeMarked, this,
            [this] { setWindowTitle(kCaption + GetFileName(ReportName) + u'*'); });
    connect(&Rows(), &ReportRows::Saved, this, &frmMain::setCaption);
    connect(grdResults_, &LynxGrid::Click, this, &frmMain::gridClicked);
    connect(grdResults_, &LynxGrid::DblClick, this, [this] { editItem(grdResults_->MouseRow()); });
    connect(grdResults_, &LynxGrid::MouseMove, this, &frmMain::gridMouseMoved);
    connect(picCollecting_, &CollectingPanel::StopClicked, this, &frmMain::Stop);
    // The timer is stopped before close, so it closes the window only once.
    connect(tmrUnload_, &QTimer::timeout, this, [this] {
        tmrUnload_->stop();
        close();
    });
    connect(&pool_, &CrawlerPool::Result, this, &frmMain::resultArrived);
    connect(&pool_, &CrawlerPool::ProgressChanged, picCollecting_, &CollectingPanel::ShowProgress);
    connect(&pool_, &CrawlerPool::CrawlersLost, this, &frmMain::crawlersLost);
    connect(&pool_, &CrawlerPool::Finished, this, &frmMain::collectionFinished);
}

frmMain::~frmMain() = default;

// Without a usable saved geometry, the window is centred in the screen's free area and sized at
// 0.8 of it. For a 1000 x 700 free area that is 800 x 560; a larger starting size wins, but the
// result is never larger than the free area.
void frmMain::restoreLayout() {
    const ResultsLayout kept = ResultsLayout::Load();
    if (kept.Geometry.isEmpty() || !restoreGeometry(kept.Geometry)) {
        const QRect free = screen()->availableGeometry();
        const QSize wanted =
            (free.size() * kShareOfScreen).expandedTo(size()).boundedTo(free.size());
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, wanted, free));
    }
    // A column is never narrower than its header; Status also fits its longest status.
    const QFontMetrics cells = grdResults_->fontMetrics();
    for (int col = 0; col < grdResults_->ColumnCount(); ++col) {
        int least = grdResults_->HeaderWidth(col);
        if (col == ColStatus) {
            for (const QString& status : Statuses())
                least = std::max(least, LynxGrid::PixelsToTwips(cells.horizontalAdvance(status) +
                                                                2 * cells.averageCharWidth()));
        }
        const int given =
            col < kept.ColumnWidths.size() ? kept.ColumnWidths[col] : grdResults_->ColWidth(col);
        grdResults_->SetColWidth(col, std::max(given, least));
    }
    // A saved sort column that is negative or past the last column leaves the rows in their
    // present order.
    if (kept.SortColumn >= 0 && kept.SortColumn < grdResults_->ColumnCount())
        grdResults_->Sort(kept.SortColumn, kept.SortOrder);
}

// Saves the geometry, the sort state and every column's width in column order, which is the form
// restoreLayout reads back.
void frmMain::saveLayout() const {
    ResultsLayout layout{saveGeometry(), {}, grdResults_->SortColumn(), grdResults_->SortOrder()};
    for (int col = 0; col < grdResults_->ColumnCount(); ++col)
        layout.ColumnWidths << grdResults_->ColWidth(col);
    layout.Save();
}

// The other columns' widths are summed in pixels, like the viewport width, and only the remainder
// is turned into twips. With a viewport of 1200 px and 900 px for the others, the URL column gets
// 300 px in twips, unless that is under kUrlLeastTwips.
void frmMain::fitUrlColumn() {
    int others = 0;
    for (int col = 0; col < grdResults_->ColumnCount(); ++col) {
        if (col != ColURL)
            others += grdResults_->columnWidth(col);
    }
    const int left = LynxGrid::PixelsToTwips(grdResults_->viewport()->width() - others);
    grdResults_->SetColWidth(ColURL, std::max(left, kUrlLeastTwips));
}

void frmMain::createMenus() {
    QMenuBar* bar = menuBar();
    // Adds one named action with its shortcut. The slot may be a lambda, a member function, or one
    // of this window's signals, in which case triggering the action simply emits that signal.
    auto add = [this](QMenu* menu, const char* name, const QString& text,
                      const QKeySequence& shortcut, auto slot) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };

    QMenu* file = bar->addMenu(u"&File"_s);
    file->setObjectName(u"mnuFile"_s);
    add(file, "mnuSetLinkback", u"Set Linkback &URL"_s, {},
        [this] { frmSetLinkBack(*this, this).exec(); });
    QMenu* validate = file->addMenu(u"Validate &Links"_s);
    validate->setObjectName(u"mnuValidateLinks"_s);
    add(validate, "mnuSpiderContacted", u"Spider Contacted For New Links"_s, {},
        &frmMain::SpiderContactedRequested);
    add(validate, "mnuRevalidateKnown", u"Revalidate Known Links"_s, {},
        &frmMain::RevalidateKnownRequested);
    add(file, "mnuMonitorLinks", u"&Monitor Links..."_s, {}, &frmMain::MonitorLinksRequested);
    add(file, "mnuDoNotContact", u"Do Not &Contact..."_s, {}, &frmMain::DoNotContactRequested);
    file->addSeparator();
    add(file, "mnuViewSummary", u"&View Report Summary"_s, QKeySequence(u"Ctrl+V"_s),
        [this] { frmSummary(*this, this).exec(); });
    file->addSeparator();
    add(file, "mnuSave", u"&Save Report"_s, QKeySequence(u"Ctrl+S"_s), &frmMain::saveReportCommand);
    // ReportRenamed is sent only when the save succeeds and the file's absolute path differs from
    // the one before.
    add(file, "mnuSaveAs", u"Save Report &As..."_s, {}, [this] {
        const QString oldPath = ReportName;
        if (reportcommands::SaveAs(this, *this) &&
            QFileInfo(oldPath).absoluteFilePath() != QFileInfo(ReportName).absoluteFilePath())
            emit ReportRenamed(oldPath);
    });
    file->addSeparator();
    add(file, "mnuOpen", u"&Open Report"_s, QKeySequence(u"Ctrl+O"_s), &frmMain::StartLoad);
    file->addSeparator();
    add(file, "mnuExport", u"&Export Report"_s, QKeySequence(u"Ctrl+E"_s),
        [this] { reportcommands::Export(this, *this); });
    file->addSeparator();
    add(file, "mnuReturn", u"&Return to Search Menu"_s, {}, &frmMain::returnToSearch);
    add(file, "mnuExit", u"E&xit Program"_s, QKeySequence(u"Ctrl+X"_s), &frmMain::exitProgram);

    QMenu* item = bar->addMenu(u"&Item"_s);
    item->setObjectName(u"mnuItem"_s);
    QMenu* markMenu = item->addMenu(u"Mark As"_s);
    markMenu->setObjectName(u"mnuMarkAs"_s);
    // Entry i is paired with Statuses()[i], so this table must follow the order of Statuses, with
    // No Status first; a separator follows that first entry.
    const struct {
        const char* name;
        QString text;
        const char* shortcut;
    } marks[] = {
        {"mnuMarkNone", u"&No Status"_s, "Ctrl+Z"},
        {"mnuMarkContacted", u"&Contacted"_s, "Ctrl+C"},
        {"mnuMarkLinked", u"&Linked"_s, "Ctrl+L"},
        {"mnuMarkRefused", u"&Refused"_s, "Ctrl+R"},
        {"mnuMarkUnlinked", u"&Unlinked"_s, "Ctrl+U"},
    };
    for (std::size_t i = 0; i < std::size(marks); ++i) {
        const QString status = Statuses()[qsizetype(i)];
        add(markMenu, marks[i].name, marks[i].text,
            QKeySequence(QString::fromLatin1(marks[i].shortcut)),
            [this, status] { markAs(status); });
        if (i == 0)
            markMenu->addSeparator();
    }
    item->addSeparator();
    // Uses the grid's current row, not the row under the mouse.
    add(item, "mnuContactInfo", u"Search for Contact &Info"_s, QKeySequence(u"Ctrl+I"_s),
        [this] { emit ContactSearchRequested(grdResults_->Row()); });
    add(item, "mnuLinkToMySite", u"Search for Link to &My Site"_s, QKeySequence(u"Ctrl+M"_s),
        [this] { emit LinkSearchRequested(grdResults_->Row()); });
    add(item, "mnuWriteToSelected", u"&Write to Selected..."_s, {},
        &frmMain::WriteToSelectedRequested);
    add(item, "mnuCheckReplies", u"Check for &Replies"_s, {}, &frmMain::CheckRepliesRequested);
    item->addSeparator();
    add(item, "mnuEditItem", u"Edit Item"_s, QKeySequence(u"Ctrl+N"_s),
        [this] { editItem(grdResults_->Row()); });
    item->addSeparator();
    add(item, "mnuDeleteItem", u"&Delete Item"_s, QKeySequence(Qt::Key_Delete),
        &frmMain::deleteItems);

    QMenu* mailing = bar->addMenu(u"&Mailing Wizard"_s);
    mailing->setObjectName(u"mnuMailingWizard"_s);
    add(mailing, "mnuMailConfig", u"Mail Configuration..."_s, QKeySequence(Qt::Key_F2),
        &frmMain::MailConfigRequested);
    mailing->addSeparator();
    add(mailing, "mnuTemplateEditor", u"Mail &Template Editor"_s, QKeySequence(u"Ctrl+T"_s),
        &frmMain::MailTemplateEditorRequested);

    QMenu* linkPages = bar->addMenu(u"&Link Page Wizard"_s);
    linkPages->setObjectName(u"mnuLinkPageWizard"_s);
    add(linkPages, "mnuBuildLinkPages", u"&Build Link Pages..."_s, QKeySequence(u"Ctrl+B"_s),
        &frmMain::BuildLinkPagesRequested);

    QMenu* help = bar->addMenu(u"&Help"_s);
    help->setObjectName(u"mnuHelp"_s);
    add(help, "mnuAbout", u"&About"_s, QKeySequence(Qt::Key_F12),
        [this] { frmAbout(this).exec(); });
}

void frmMain::setCaption() {
    setWindowTitle(kCaption + GetFileName(ReportName));
}

bool frmMain::AskSaveChanges() {
    return reportcommands::AskSaveChanges(this, *this);
}

bool frmMain::saveReportCommand() {
    return reportcommands::SaveCommand(this, *this);
}

// Returns false when the user cancels at Save Changes or picks no file; in both cases the present
// report stays.
bool frmMain::StartLoad() {
    if (!AskSaveChanges())
        return false;
    QString path = reportcommands::AskReportToOpen(this);
    return !path.isEmpty() && LoadReport(path);
}

// The file is read into a separate model first, so a read that fails leaves the shown report
// untouched. Redraw is off while the rows are taken, and FinishCollecting then hides the panel,
// shows any pending title and sorts by PR.
bool frmMain::LoadReport(QString& FileName) {
    const std::unique_ptr<ReportModel> report = reportcommands::Read(this, FileName, *this);
    if (!report)
        return false;
    // A search still running ends as the Stop button ends it; crawlers that do not answer
    // are released all the same.
    pool_.Stop();
    pool_.Release();

    grdResults_->SetRedraw(false);
    Take(*report);
    grdResults_->SetRedraw(true);
    FinishCollecting();
    setCaption();
    emit ReportLoaded();
    return true;
}

// Every selected row gets the status, and the report is marked changed once per row.
void frmMain::markAs(const QString& status) {
    for (int row = grdResults_->ItemCount() - 1; row >= 0; --row) {
        if (grdResults_->ItemSelected(row)) {
            SetStatus(row, status);
            MarkChanged();
        }
    }
}

// The question defaults to No. The rows are collected from last to first before any are removed,
// and the title's count is then updated.
void frmMain::deleteItems() {
    const messageboxes::Answer answer =
        messageboxes::Show(this, {u"Are you sure you want to remove the selected item(s)?"_s,
                                  u"Remove Item(s)"_s, messageboxes::Icon::Question,
                                  messageboxes::Buttons::YesNo, messageboxes::Answer::No});
    if (answer != messageboxes::Answer::Yes)
        return;
    std::vector<int> selected;
    for (int row = grdResults_->ItemCount() - 1; row >= 0; --row) {
        if (grdResults_->ItemSelected(row))
            selected.push_back(row);
    }
    RemoveRows(selected);
    RecountTitle();
    MarkChanged();
}

// Rows outside the report, such as the -1 a double-click off the rows gives, open nothing.
void frmMain::editItem(int row) {
    if (row < 0 || row >= grdResults_->ItemCount())
        return;
    frmEditItem editor(*this, this);
    editor.DoEdit(row);
    editor.exec();
}

void frmMain::returnToSearch() {
    // A close the user cancels (at "Save Changes?") stays in this report.
    if (close())
        emit SearchWindowRequested();
}

void frmMain::exitProgram() {
    // The search window closes only once this window's close goes ahead, so that a
    // cancelled "Save Changes?" leaves both as they were.
    programExitRequested_ = true;
    if (!close() && !ExitRequested)
        programExitRequested_ = false;
}

// Only the URL and Contact cells act on a click: the first opens the site and the second asks for
// a contact search on that row.
void frmMain::gridClicked() {
    const int row = grdResults_->MouseRow();
    if (row < 0)
        return;
    if (grdResults_->MouseCol() == ColURL)
        OpenWebAddress(this, URL(row));
    else if (grdResults_->MouseCol() == ColContact)
        emit ContactSearchRequested(row);
}

void frmMain::gridMouseMoved() {
    const int col = grdResults_->MouseCol();
    const bool overLink = grdResults_->MouseRow() >= 0 && (col == ColURL || col == ColContact);
    grdResults_->SetMousePointer(overLink ? LynxGrid::CustomPointer : LynxGrid::DefaultPointer);
}

// The report is reset to Untitled and gets the default mail settings before the crawler check, so
// a search that cannot start still leaves a fresh, unsaved report.
void frmMain::StartJobs(const QList<SearchJob>& jobs, const SearchLimits& limits) {
    ReportName = u"Untitled"_s;
    setWindowTitle(kCaption + ReportName + u" *"_s);
    TakeDefaultMailSettings(*this);

    if (!pool_.ProgramFound()) {
        messageboxes::Show(this,
                           {u"The crawler program cannot be found:\n"_s + CrawlerProgram() +
                                u"\n\nNo search can run without it; please reinstall Corvane."_s,
                            u"Search Not Started"_s, messageboxes::Icon::Critical});
        return;
    }
    // A Yes to exit left over from an earlier search must not close the window when this one is
    // stopped.
    ExitRequested = false;
    picCollecting_->Begin();
    limits_ = limits;
    pool_.Start(jobs, limits);
}

void frmMain::resultArrived(const QString& URL, int PageRank, int GoogleRank,
                            const QString& Keyword, int Links, int LinksOut) {
    Changed = true;
    AddResult(URL, PageRank, GoogleRank, Keyword, Links, LinksOut);
    // The title changes with every result, but the user sees it only when the window
    // paints: it is set once per pass of the event loop, not once per result.
    if (!titlePending_) {
        titlePending_ = true;
        QMetaObject::invokeMethod(this, &frmMain::showTitle, Qt::QueuedConnection);
    }
    // A maxResults of 0 or less means no limit; with 50, the fiftieth result stops the search.
    if (limits_.maxResults > 0 && Count() >= limits_.maxResults)
        Stop();
}

// Runs from the queued call; FinishCollecting may have cleared the flag first, in which case
// nothing more is done.
void frmMain::showTitle() {
    // Already shown when the collection ended.
    if (!titlePending_)
        return;
    titlePending_ = false;
    StampTitle();
}

// A stop ends quietly, and closes the window after 500 ms if it came from an exit the user
// confirmed. Any other end reports completion, then lists the pages not read.
void frmMain::collectionFinished(CrawlerPool::End how) {
    collectionEnded();
    if (how == CrawlerPool::End::Stopped) {
        if (ExitRequested)
            tmrUnload_->start();
        return;
    }
    const QString notRead = pool_.Progress().NotReadText();
    messageboxes::Show(this, {u"Data Collection Complete..."_s, u"Collection Complete!"_s,
                              messageboxes::Icon::Information});
    showPagesNotRead(notRead);
}

// While other crawlers remain, this only warns. When the search has ended, it winds down as a
// finished collection does and then lists the pages not read.
void frmMain::crawlersLost(const QStringList& what, bool searchEnded) {
    QString text = u"A crawler stopped working: "_s + what.join(u"; "_s) + u"\n\n"_s;
    if (!searchEnded) {
        text += u"The search goes on with the other crawlers; the results of that page are "
                u"missing."_s;
        messageboxes::Show(this, {text, u"Crawler Stopped"_s, messageboxes::Icon::Exclamation});
        return;
    }
    collectionEnded();
    const QString notRead = pool_.Progress().NotReadText();
    text += u"No crawler is left, so the search has ended."_s;
    messageboxes::Show(this, {text, u"Crawler Stopped"_s, messageboxes::Icon::Exclamation});
    showPagesNotRead(notRead);
}

void frmMain::showPagesNotRead(const QString& text) {
    if (!text.isEmpty())
        messageboxes::Show(this, {text, u"Search Incomplete"_s, messageboxes::Icon::Exclamation});
}

void frmMain::collectionEnded() {
    // A collection that found nothing says so too, instead of keeping the title it began
    // with.
    if (Count() == 0)
        titlePending_ = true;
    FinishCollecting();
}

// The panel is hidden and the rows are sorted by PR, highest first, after any pending title has
// been stamped.
void frmMain::FinishCollecting() {
    if (titlePending_)
        showTitle();
    picCollecting_->End();
    grdResults_->Sort(ColPR, LynxGrid::SortDescending);
}

// While collecting, the close is always refused. A Yes sets ExitRequested and stops the pool, and
// tmrUnload_ closes the window once the stop has been reported.
void frmMain::closeEvent(QCloseEvent* event) {
    if (IsCollecting()) {
        event->ignore();
        const messageboxes::Answer answer = messageboxes::Show(
            this, {u"Data collection in progress, are you sure you want to exit now?"_s,
                   u"Exit Program?"_s, messageboxes::Icon::Question, messageboxes::Buttons::YesNo,
                   messageboxes::Answer::No});
        if (answer == messageboxes::Answer::Yes) {
            ExitRequested = true;
            Stop();
        }
        return;
    }
    // Cancel, or Yes to saving and then no save, keeps the window open rather than losing
    // the rows.
    if (!AskSaveChanges()) {
        programExitRequested_ = false;
        event->ignore();
        return;
    }
    // Only Exit Program also unloads the search window, and only after saving has been settled;
    // the layout is saved before Closed is sent.
    if (programExitRequested_) {
        if (QWidget* search = LoadedForm(u"frmStart"_s))
            UnloadForm(*search);
    }
    saveLayout();
    event->accept();
    emit Closed();
}

// Skipped while the window is minimized, so the URL column keeps its width until the window is
// restored.
bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    // The grid's visible area, not the window: its size is known only once the window's
    // layout has placed the grid, and it leaves out a vertical scroll bar.
    if (watched == grdResults_->viewport() && event->type() == QEvent::Resize && !isMinimized())
        fitUrlColumn();
    return QMainWindow::eventFilter(watched, event);
}
