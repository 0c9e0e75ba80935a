// The link validation window, opened from the results window's menus, checking partner
// sites with real crawler processes against the simulated web: one row and its Save
// Changes, a list of contacted or linked rows and what it writes into the report, the
// commands' edge cases, closing during a scan, and a crawler that dies or cannot start.
#include "corvane/app/appsettings.h"
#include "corvane/app/sourcesettings.h"
#include "corvane/platform/lynxgrid.h"
#include "corvane/report/reportfile.h"
#include "corvane/results/frmmain.h"
#include "corvane/results/frmsetlinkback.h"
#include "corvane/robotstxtsetting.h"
#include "corvane/validation/attachvalidation.h"
#include "corvane/validation/frmlinkvalidate.h"
#include "qtprinters.h"
#include "scopedvariable.h"
#include "support/childprocesses.h"
#include "support/scriptedprompts.h"
#include "support/simweb.h"
#include "support/waiting.h"

#include <csignal>
#include <gtest/gtest.h>
#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using messageboxes::Answer;
using messageboxes::Buttons;
using messageboxes::Icon;

// Prints a report row as its status, URL, rank and Linked On URL joined by bars. googletest uses
// this, so failed row comparisons show readable values.
void PrintTo(const ReportItem& row, std::ostream* os) {
    *os << QStringList{row.Status, row.URL, row.PR, row.LinkedOn}.join(u'|').toStdString();
}

namespace {

// The linkback address. Simulated pages that link to it count as links found.
const QString kMine = u"http://www.mine.example/"_s;

// still: the known page still links (it is not linked from the site itself).
// moved: the known page is gone; /partners.html links now. gone: the known page no longer
// links, nor does the site. never and slow: no link anywhere; slow answers after 3 s.
// new: /friends links. down: the connection is reset, for every page.
const char* const kWeb = R"({"sites": {
  "down.example": {"hostile": "reset"},
  "still.example": {"rank": 1, "pages": {
    "/links.html": {"rank": 4, "body": "<ul><li><a href=\"http://www.mine.example/\">Mine</a></li></ul>"},
    "*": {"body": "<html>Nothing to see</html>"}}},
  "moved.example": {"rank": 1, "pages": {
    "/": {"body": "<html><a href=\"/partners.html\">Partners</a></html>"},
    "/old.html": {"status": 404, "body": "Not here"},
    "/partners.html": {"rank": 5, "body": "<p><a href=\"http://www.mine.example/\">My site</a></p>"}}},
  "gone.example": {"rank": 1, "pages": {
    "/": {"body": "<html><a href=\"/links.html\">Links</a></html>"},
    "/links.html": {"body": "<html>No more partners</html>"}}},
  "never.example": {"pages": {"*": {"body": "<html>Nothing here</html>"}}},
  "slow.example": {"delay_ms": 3000, "pages": {"*": {"body": "<html>Nothing here</html>"}}},
  "new.example": {"pages": {
    "/": {"body": "<html><a href=\"/friends\">Friends</a></html>"},
    "/friends": {"rank": 3, "body": "<p>Friends: <a href=\"http://www.mine.example/\">Mine</a></p>"}}}
}})";

// Shown by Save Changes when the check found nothing new to write.
const messageboxes::Message kNoChange{u"Status not changed, no new information..."_s,
                                      u"No Change"_s, Icon::Information};
// Closing the window during a scan asks this yes/no question, with No as the default.
const messageboxes::Message kCancelScan{u"Cancel scan in progress?"_s, u"Cancel?"_s, Icon::Question,
                                        Buttons::YesNo, Answer::No};
// The end of a list whose partners could not all be checked.
messageboxes::Message notChecked(int count, int partners, const QString& firstReason) {
    // count is the number of rows that could not be checked and partners is the number of rows in
    // the list. firstReason starts with the host name, as in "down.example: Connection closed".
    return {u"%1 of %2 partners could not be checked, so their status and Linked On URL are "
            u"unchanged.\n\nThe first reason: %3"_s.arg(count)
                .arg(partners)
                .arg(firstReason),
            u"Validation Incomplete"_s, Icon::Exclamation};
}

// Revalidate Known shows this when no Linked row has a Linked On URL, and the validation window
// then stays closed.
const messageboxes::Message kNoKnownLinks{
    u"None of your items marked as linked have Linked On URLs defined for verification.  If "
    u"you created these links manually please edit each item to include the valid link URL."_s,
    u"Link URL Not Defined"_s, Icon::Critical};

// Every column except status, URL, rank and Linked On URL is fixed, so tests can compare whole
// rows.
ReportItem item(const QString& status, const QString& url, const QString& pr,
                const QString& linkedOn = {}) {
    return {status, url, pr, u"1"_s, u"partners"_s, u"10"_s, u"No Data"_s, u"300"_s, linkedOn};
}

// A missing control is a non-fatal failure and gives nullptr.
template <class Control> Control* part(const QWidget& window, const char* name) {
    auto* found = window.findChild<Control*>(QString::fromLatin1(name));
    if (found == nullptr)
        ADD_FAILURE() << "no control " << name;
    return found;
}

QString text(const QWidget& window, const char* name) {
    return part<QPlainTextEdit>(window, name)->toPlainText();
}

QString status(const QWidget& window) {
    return part<QLabel>(window, "lblStatus")->text();
}

// The list's rows as "status|URL|Linked On URL".
QStringList listRows(const QWidget& window) {
    // Column 0 holds the status, column 1 the URL, and each item's tag holds its Linked On URL.
    const LynxGrid* list = part<LynxGrid>(window, "lstResults");
    QStringList rows;
    for (int row = 0; row < list->ItemCount(); ++row)
        rows << list->CellText(row, 0) + u'|' + list->CellText(row, 1) + u'|' + list->ItemTag(row);
    return rows;
}

// The results window on a saved report, with the validation commands attached.
class LinkValidation : public testing::Test {
protected:
    void SetUp() override {
        // Each test gets a fresh simulated web built from kWeb and set as the system proxy, so the
        // crawler's requests go to it and are logged.
        web_ = std::make_unique<SimWeb>(QJsonDocument::fromJson(QByteArray(kWeb)).object());
        web_->useAsSystemProxy();
    }

    // The rows are saved to a report file in the temporary folder and opened as a user would open
    // them. The loaded report therefore has a file name, which the window caption ends with.
    void load(const std::vector<ReportItem>& items, const QString& linkBack = kMine) {
        ReportContent report;
        report.Title = u"Results Displayed: 1  Data Collected at: 12/13/26 2:05 AM"_s;
        report.Properties.LinkBackURL = linkBack;
        report.Items = items;
        const QString path = QDir(folder_.path()).filePath(u"partners.hvk"_s);
        reportfile::Save(path, report);
        results_ = std::make_unique<frmMain>();
        // The crawler program comes from a build macro, and its child processes are later looked
        // for by the name fernwick.
        results_->SetCrawlerProgram(QStringLiteral(FERNWICK_PROGRAM));
        // The validation commands are attached before the window is shown and the report loaded,
        // so the menu actions exist when run looks for them.
        AttachValidation(*results_);
        results_->show();
        QString loaded = path;
        results_->LoadReport(loaded);
        // Stops the test if the report did not load every row.
        ASSERT_EQ(results_->grdResults()->ItemCount(), int(items.size()));
    }

    // Runs a menu command; act runs on the validation window from inside its exec.
    void run(const char* action, const std::function<void(frmLinkValidate&)>& act = {}) {
        // The callback runs once the validation window is up as a modal window. windowsShown_ lets
        // a test prove whether the window opened at all. Because the window is modal, trigger
        // returns only after it closes, so every check that follows run sees the final outcome.
        const WhenModal<frmLinkValidate> up([&](frmLinkValidate& window) {
            ++windowsShown_;
            if (act)
                act(window);
        });
        QAction* command = results_->findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_NE(command, nullptr) << action;
        command->trigger();
    }

    // The report's rows in their current order, without the link histories the checks
    // note (the link check's tests follow those).
    std::vector<ReportItem> report() const {
        // Link histories are cleared, so rows compare equal whatever the checks noted in them.
        std::vector<ReportItem> items = results_->Items();
        for (ReportItem& each : items)
            each.History = {};
        return items;
    }
    // Looks a row up by its URL. If the URL is absent, the test gets a non-fatal failure and an
    // empty row.
    ReportItem row(const QString& url) const {
        for (const ReportItem& each : report())
            if (each.URL == url)
                return each;
        ADD_FAILURE() << "no row " << url.toStdString();
        return {};
    }
    // Selects a row by its URL column. If several rows match, the last one stays selected. If none
    // matches, the selection does not change.
    void select(const QString& url) {
        const LynxGrid& grid = *results_->grdResults();
        for (int r = 0; r < grid.ItemCount(); ++r)
            if (grid.CellText(r, frmMain::ColURL) == url)
                results_->grdResults()->SetRow(r);
    }
    // The URLs the simulated web was asked for, in the order of its request log.
    QStringList requested() const {
        QStringList addresses;
        for (const QJsonObject& request : web_->requests())
            addresses << request.value("url"_L1).toString();
        return addresses;
    }
    bool requestedPage(const QString& address) const { return requested().contains(address); }

    // The pages asked for here are those of a crawl that knows no robots.txt.
    RobotsTxtSetting robots_{false};
    // Holds the report file and is removed together with the fixture.
    QTemporaryDir folder_;
    std::unique_ptr<SimWeb> web_;
    std::unique_ptr<frmMain> results_;
    int windowsShown_ = 0;
};

// ---- One row ---------------------------------------------------------------------------

struct SingleCase {
    // One Search for Link case: the row before the check, the three texts the window should show
    // when it is done, and the row expected after Save Changes.
    const char* name;
    ReportItem before;
    QString lblStatus;
    QString txtURL;
    QString txtLinkCode;
    std::optional<ReportItem> saved; // nothing: Save Changes says there is no news
};

// Traced against kWeb: still's known page still links, so Save has nothing new. Moved's old page
// answers 404, so the crawl finds partners.html with rank 5 and Save rewrites the Linked On URL.
// Gone lost its link, so it becomes Unlinked with no Linked On URL. Never has no link and changes
// nothing. Down resets every connection, so nothing is known and nothing changes. New gains a link
// on /friends with rank 3 and becomes Linked.
const SingleCase kSingleCases[] = {
    {"KnownLinkStillThere",
     item(u"Linked"_s, u"http://still.example/"_s, u"3"_s,
          u"http://still.example/links.html (PR: 4)"_s),
     u"Previous Link Valid!"_s, u"http://still.example/"_s,
     u"Previously Validated Link Found on: \nhttp://still.example/links.html (PR: 4)"_s,
     std::nullopt},
    {"KnownLinkGoneAndFoundOnAnotherPage",
     item(u"Linked"_s, u"http://moved.example/"_s, u"3"_s, u"http://moved.example/old.html"_s),
     u"Link Found On:"_s, u"http://moved.example/partners.html (PR: 5)"_s,
     u"<a href=\"http://www.mine.example/\">My site</a>"_s,
     item(u"Linked"_s, u"http://moved.example/"_s, u"3"_s,
          u"http://moved.example/partners.html (PR: 5)"_s)},
    {"KnownLinkGoneAndNotFound",
     item(u"Linked"_s, u"http://gone.example/"_s, u"3"_s, u"http://gone.example/links.html"_s),
     u"Previously Valid Link Gone!"_s, u"Spider Complete..."_s, u"Previously Valid Link Gone!"_s,
     item(u"Unlinked"_s, u"http://gone.example/"_s, u"3"_s)},
    {"NeverLinked", item(u"Contacted"_s, u"http://never.example/"_s, u"3"_s),
     u"Site spidered, link not found!"_s, u"Spider Complete..."_s,
     u"Site spidered, link not found!"_s, std::nullopt},
    // Neither the known page nor the site could be read: nothing is known of the link.
    {"SiteCannotBeRead",
     item(u"Linked"_s, u"http://down.example/"_s, u"3"_s,
          u"http://down.example/links.html (PR: 4)"_s),
     u"Site could not be read, link not checked!"_s, u"http://down.example/"_s,
     u"Site could not be read, link not checked!\nThe reason: Connection closed"_s, std::nullopt},
    {"NewLinkFound", item(u"Contacted"_s, u"http://new.example/"_s, u"3"_s), u"Link Found On:"_s,
     u"http://new.example/friends (PR: 3)"_s, u"<a href=\"http://www.mine.example/\">Mine</a>"_s,
     item(u"Linked"_s, u"http://new.example/"_s, u"3"_s, u"http://new.example/friends (PR: 3)"_s)},
};

void PrintTo(const SingleCase& check, std::ostream* os) {
    *os << check.name;
}

// Runs the same test body with each SingleCase on the shared fixture.
class SingleCheck : public LinkValidation, public testing::WithParamInterface<SingleCase> {};

TEST_P(SingleCheck, ShowsTheOutcomeAndSaveChangesWritesItByTheStatusLine) {
    const SingleCase& check = GetParam();
    // A second row shows that only the selected row can change.
    const ReportItem other = item(u"Contacted"_s, u"http://other.example/"_s, u"9"_s);
    load({other, check.before});
    select(check.before.URL);
    ScriptedPrompts prompts;
    // The no-change prompt is expected only in the cases where Save has nothing to write.
    if (!check.saved)
        prompts.Expect(kNoChange, Answer::Ok);

    QStringList seen;
    run("mnuLinkToMySite", [&](frmLinkValidate& window) {
        // The window opens showing Searching with Save disabled. Save becoming enabled marks the
        // end of the check.
        EXPECT_EQ(status(window), u"Searching..."_s);
        EXPECT_FALSE(part<QPushButton>(window, "cmdSave")->isEnabled());
        ASSERT_TRUE(WaitUntil([&] { return part<QPushButton>(window, "cmdSave")->isEnabled(); }));
        seen << status(window) << text(window, "txtURL") << text(window, "txtLinkCode");
        part<QPushButton>(window, "cmdSave")->click();
    });

    EXPECT_EQ(windowsShown_, 1);
    EXPECT_EQ(seen, (QStringList{check.lblStatus, check.txtURL, check.txtLinkCode}))
        << requested().join(u' ').toStdString();
    // Where nothing is saved, the row is expected exactly as it was before.
    EXPECT_EQ(row(check.before.URL), check.saved.value_or(check.before));
    EXPECT_EQ(row(other.URL), other);
    // The changed flag and the asterisk at the end of the caption must agree with whether anything
    // was saved.
    EXPECT_EQ(results_->Changed, check.saved.has_value());
    EXPECT_EQ(results_->windowTitle().endsWith(u'*'), check.saved.has_value());
    // No requested URL contains the " (PR: n)" note, so known pages are fetched by their address
    // alone.
    EXPECT_EQ(requested().filter(u"(PR"_s), QStringList());
    // Waits up to five seconds for every crawler child process to end after the window has closed.
    EXPECT_TRUE(WaitUntil([] { return ChildProcesses(u"fernwick"_s).isEmpty(); }, 5s));
}

// Each instantiated test is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(LinkValidation, SingleCheck, testing::ValuesIn(kSingleCases),
                         [](const testing::TestParamInfo<SingleCase>& each) {
                             return std::string(each.param.name);
                         });

TEST_F(LinkValidation, SingleModeShowsItsFrameAndItsTexts) {
    load({item(u"Contacted"_s, u"http://never.example/"_s, u"3"_s)});
    select(u"http://never.example/"_s);
    run("mnuLinkToMySite", [&](frmLinkValidate& window) {
        EXPECT_EQ(window.windowTitle(), u"Corvane Link Validation"_s);
        EXPECT_TRUE(part<QGroupBox>(window, "fmeSingle")->isVisible());
        EXPECT_FALSE(part<LynxGrid>(window, "lstResults")->isVisible());
        EXPECT_FALSE(part<QPushButton>(window, "cmdClose")->isVisible());
        EXPECT_EQ(part<QLabel>(window, "Label1")->text(), u" Corvane Link Validation"_s);
        EXPECT_EQ(part<QLabel>(window, "Label8")->text(), u" Return Link Information"_s);
        EXPECT_EQ(part<QLabel>(window, "Label4")->text(), u"Full Link HTML"_s);
        EXPECT_EQ(part<QPushButton>(window, "cmdSave")->text(), u"&Save Changes"_s);
        EXPECT_TRUE(part<QPushButton>(window, "cmdSave")->isDefault());
        EXPECT_EQ(part<QPushButton>(window, "cmdCancel")->text(), u"&Cancel"_s);
        EXPECT_TRUE(part<QPlainTextEdit>(window, "txtURL")->isReadOnly());
        EXPECT_TRUE(part<QPlainTextEdit>(window, "txtLinkCode")->isReadOnly());
        // The minimum sizes are given in twips and converted to pixels for the comparison.
        EXPECT_GE(window.width(), LynxGrid::TwipsToPixels(6615));
        EXPECT_GE(window.height(), LynxGrid::TwipsToPixels(5055));
        // Both timers are expected to fire every 500 ms.
        for (const char* name : {"tmrScanNext", "tmrStartSingle"})
            EXPECT_EQ(part<QTimer>(window, name)->interval(), 500) << name;
        // Cancel after the outcome closes without a question and without a change.
        ASSERT_TRUE(WaitUntil([&] { return part<QPushButton>(window, "cmdSave")->isEnabled(); }));
        part<QPushButton>(window, "cmdCancel")->click();
    });
    EXPECT_EQ(windowsShown_, 1);
    EXPECT_FALSE(results_->Changed);
}

// ---- Lists ----------------------------------------------------------------------------

TEST_F(LinkValidation, SpiderContactedChecksEveryContactedRowAndWritesTheOutcomeAtTheEnd) {
    // Loaded in PR order: new, never, gone, still, moved.
    load({item(u"Contacted"_s, u"http://new.example/"_s, u"5"_s),
          item(u"Contacted"_s, u"http://never.example/"_s, u"4"_s),
          item(u"Contacted"_s, u"http://gone.example/"_s, u"3"_s,
               u"http://gone.example/links.html (PR: 1)"_s),
          item(u"Linked"_s, u"http://still.example/"_s, u"2"_s,
               u"http://still.example/links.html (PR: 4)"_s),
          item(u"Refused"_s, u"http://moved.example/"_s, u"1"_s)});
    // Snapshot used to show that nothing reaches the report while the scan is still running.
    const std::vector<ReportItem> before = report();
    QStringList finished;
    run("mnuSpiderContacted", [&](frmLinkValidate& window) {
        EXPECT_FALSE(part<QGroupBox>(window, "fmeSingle")->isVisible());
        EXPECT_TRUE(part<LynxGrid>(window, "lstResults")->isVisible());
        EXPECT_EQ(part<QPushButton>(window, "cmdClose")->text(), u"&Cancel"_s);
        EXPECT_GE(window.width(), LynxGrid::TwipsToPixels(7170));
        EXPECT_GE(window.height(), LynxGrid::TwipsToPixels(5820));
        // Only the three Contacted rows are listed, in report order, with gone's Linked On URL
        // shown from the start. The Linked and Refused rows are left out.
        EXPECT_EQ(listRows(window),
                  (QStringList{u"|http://new.example/|"_s, u"|http://never.example/|"_s,
                               u"|http://gone.example/|http://gone.example/links.html (PR: 1)"_s}));
        // "..." marks the row being scanned. Waiting for it catches the scan part-way through.
        ASSERT_TRUE(WaitUntil(
            [&] { return part<LynxGrid>(window, "lstResults")->CellText(0, 0) == u"..."_s; }));
        // Nothing reaches the report before the last row is done.
        EXPECT_EQ(report(), before);
        // The button caption changes from Cancel to Close once the last row is done.
        ASSERT_TRUE(
            WaitUntil([&] { return part<QPushButton>(window, "cmdClose")->text() == u"Close"_s; }));
        finished = listRows(window);
        part<QPushButton>(window, "cmdClose")->click();
    });
    EXPECT_EQ(windowsShown_, 1);
    EXPECT_EQ(
        finished,
        (QStringList{u"Good|http://new.example/|http://new.example/friends (PR: 3)"_s,
                     u"Not Found|http://never.example/|"_s,
                     u"Unlinked|http://gone.example/|http://gone.example/links.html (PR: 1)"_s}));
    // New becomes Linked with the page where the link was found. Gone becomes Unlinked and loses
    // its Linked On URL. Never's "Not Found" leaves its row as it was, and the rows that were not
    // listed are untouched.
    EXPECT_EQ(report(), (std::vector<ReportItem>{
                            item(u"Linked"_s, u"http://new.example/"_s, u"5"_s,
                                 u"http://new.example/friends (PR: 3)"_s),
                            before[1],
                            item(u"Unlinked"_s, u"http://gone.example/"_s, u"3"_s),
                            before[3],
                            before[4],
                        }));
    EXPECT_TRUE(results_->Changed);
    EXPECT_TRUE(WaitUntil([] { return ChildProcesses(u"fernwick"_s).isEmpty(); }, 5s));
}

// The crawl reads the partner's robots.txt first unless the setting is off; a site
// without one is read in full.
TEST_F(LinkValidation, TheCrawlAsksForRobotsTxtFirstUnlessTheSettingIsOff) {
    // Each case gives the stored setting value and the partner pages expected to be requested, in
    // order.
    const struct {
        const char* setting; // null: absent
        QStringList requested;
    } cases[] = {
        {nullptr,
         {u"http://new.example/robots.txt"_s, u"http://new.example/"_s,
          u"http://new.example/friends"_s}},
        {"False", {u"http://new.example/"_s, u"http://new.example/friends"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting != nullptr ? c.setting : "absent");
        // The key is removed before each case so that a value left by the previous case cannot
        // carry over.
        OpenSettings()->remove(u"RespectRobotsTxt"_s);
        if (c.setting != nullptr)
            OpenSettings()->setValue(u"RespectRobotsTxt"_s, QString::fromLatin1(c.setting));
        web_.reset(); // a fresh simulated web, so that its log holds this case alone
        // Running SetUp again builds the new simulated web and makes it the system proxy.
        SetUp();
        load({item(u"Contacted"_s, u"http://new.example/"_s, u"5"_s)});
        QStringList finished;
        run("mnuSpiderContacted", [&](frmLinkValidate& window) {
            ASSERT_TRUE(WaitUntil(
                [&] { return part<QPushButton>(window, "cmdClose")->text() == u"Close"_s; }));
            finished = listRows(window);
            part<QPushButton>(window, "cmdClose")->click();
        });
        EXPECT_EQ(finished,
                  QStringList{u"Good|http://new.example/|http://new.example/friends (PR: 3)"_s});
        QStringList pages = requested();
        // Requests to other hosts are dropped, so only the partner site's own pages are compared.
        pages.removeIf(
            [](const QString& url) { return !url.startsWith(u"http://new.example/"_s); });
        EXPECT_EQ(pages, c.requested);
    }
}

TEST_F(LinkValidation, RevalidateKnownChecksLinkedRowsByTheirPageWithoutItsRank) {
    // The still, moved and gone rows are Linked and have Linked On URLs, and so does down. Never
    // is Linked but has no Linked On URL, and new is only Contacted.
    load({item(u"Linked"_s, u"http://still.example/"_s, u"5"_s,
               u"http://still.example/links.html (PR: 4)"_s),
          item(u"Linked"_s, u"http://moved.example/"_s, u"4"_s,
               u"http://moved.example/old.html (PR: 2)"_s),
          item(u"Linked"_s, u"http://gone.example/"_s, u"3"_s,
               u"http://gone.example/links.html (PR: 1)"_s),
          item(u"Linked"_s, u"http://never.example/"_s, u"2"_s),
          item(u"Contacted"_s, u"http://new.example/"_s, u"1"_s),
          item(u"Linked"_s, u"http://down.example/"_s, u"0"_s,
               u"http://down.example/links.html (PR: 3)"_s)});
    const std::vector<ReportItem> before = report();
    ScriptedPrompts prompts;
    // Down is the only listed row that could not be read, so the message says 1 of the 4 listed
    // rows.
    prompts.Expect(notChecked(1, 4, u"down.example: Connection closed"_s), Answer::Ok);
    QStringList finished;
    run("mnuRevalidateKnown", [&](frmLinkValidate& window) {
        ASSERT_TRUE(
            WaitUntil([&] { return part<QPushButton>(window, "cmdClose")->text() == u"Close"_s; }));
        finished = listRows(window);
        window.close();
    });
    EXPECT_EQ(windowsShown_, 1);
    // Never has no Linked On URL and new is not Linked, so neither appears in the list.
    EXPECT_EQ(
        finished,
        (QStringList{u"Good|http://still.example/|http://still.example/links.html (PR: 4)"_s,
                     u"Good|http://moved.example/|http://moved.example/partners.html (PR: 5)"_s,
                     u"Unlinked|http://gone.example/|http://gone.example/links.html (PR: 1)"_s,
                     u"Not checked: Connection closed|http://down.example/|"
                     u"http://down.example/links.html (PR: 3)"_s}));
    // A link still in place keeps its row as it was, and so does a site not read.
    EXPECT_EQ(report(), (std::vector<ReportItem>{
                            before[0],
                            item(u"Linked"_s, u"http://moved.example/"_s, u"4"_s,
                                 u"http://moved.example/partners.html (PR: 5)"_s),
                            item(u"Unlinked"_s, u"http://gone.example/"_s, u"3"_s),
                            before[3],
                            before[4],
                            before[5],
                        }));
    EXPECT_TRUE(results_->Changed);
    // Each known page was asked for by its address alone, and first.
    const QStringList asked = requested();
    // The first request is still's known page, asked for without its " (PR: 4)" note.
    EXPECT_EQ(asked.value(0), u"http://still.example/links.html"_s);
    EXPECT_TRUE(asked.contains(u"http://moved.example/old.html"_s));
    EXPECT_TRUE(asked.contains(u"http://gone.example/links.html"_s));
    EXPECT_EQ(asked.filter(u"(PR"_s), QStringList());
    // Never is not listed, so its site is never crawled.
    EXPECT_FALSE(asked.contains(u"http://never.example/"_s));
}

// Without a network nothing is evidence that a link is gone: every row keeps its status
// and Linked On URL, shows why it could not be checked, and the end of the list says so.
TEST_F(LinkValidation, RevalidatingWithoutANetworkKeepsEveryRowAndSaysWhy) {
    load({item(u"Linked"_s, u"http://still.example/"_s, u"5"_s,
               u"http://still.example/links.html (PR: 4)"_s),
          item(u"Linked"_s, u"http://gone.example/"_s, u"3"_s,
               u"http://gone.example/links.html"_s)});
    const std::vector<ReportItem> before = report();
    // While this object lives, http_proxy points at a proxy that cannot be reached, so every
    // request is refused before it reaches the simulated web.
    const ScopedVariable offline("http_proxy", SimWeb::UnreachableProxyUrl().toUtf8());
    ScriptedPrompts prompts;
    // Both rows fail, and the reason given is the first row's, with its host name in front.
    prompts.Expect(notChecked(2, 2, u"still.example: Connection refused"_s), Answer::Ok);
    QStringList finished;
    run("mnuRevalidateKnown", [&](frmLinkValidate& window) {
        ASSERT_TRUE(
            WaitUntil([&] { return part<QPushButton>(window, "cmdClose")->text() == u"Close"_s; }));
        finished = listRows(window);
        // The reason is not cut off.
        const LynxGrid* list = part<LynxGrid>(window, "lstResults");
        // Column 0 must be at least as wide as the first row's status text, so the reason can be
        // read in full.
        EXPECT_GE(list->columnWidth(0),
                  list->fontMetrics().horizontalAdvance(list->CellText(0, 0)));
        window.close();
    });
    EXPECT_EQ(finished, (QStringList{u"Not checked: Connection refused|http://still.example/|"
                                     u"http://still.example/links.html (PR: 4)"_s,
                                     u"Not checked: Connection refused|http://gone.example/|"
                                     u"http://gone.example/links.html"_s}));
    EXPECT_EQ(report(), before);
    // No request reached the simulated web.
    EXPECT_TRUE(requested().isEmpty());
}

TEST_F(LinkValidation, APageTheSitesRobotsTxtRefusesIsAPageNotReadWithThatReason) {
    // Turns robots.txt checking on for this test only.
    const RobotsTxtSetting respected(true);
    // A site whose robots.txt refuses every page, while its pages would otherwise link to the
    // linkback address.
    web_ = std::make_unique<SimWeb>(QJsonDocument::fromJson(QByteArray(R"({"sites": {
      "private.example": {"robots": "User-agent: *\nDisallow: /", "pages": {
        "*": {"body": "<a href=\"http://www.mine.example/\">Mine</a>"}}}}})"))
                                        .object());
    web_->useAsSystemProxy();
    load({item(u"Contacted"_s, u"http://private.example/"_s, u"5"_s)});
    // The row's status shows "Not checked: " followed by this reason, and the closing message puts
    // the host name in front of it.
    const QString reason =
        u"http://private.example/robots.txt does not allow http://private.example/"_s;
    ScriptedPrompts prompts;
    prompts.Expect(notChecked(1, 1, u"private.example: "_s + reason), Answer::Ok);
    QStringList finished;
    run("mnuSpiderContacted", [&](frmLinkValidate& window) {
        ASSERT_TRUE(
            WaitUntil([&] { return part<QPushButton>(window, "cmdClose")->text() == u"Close"_s; }));
        finished = listRows(window);
        window.close();
    });
    EXPECT_EQ(finished, QStringList{u"Not checked: "_s + reason + u"|http://private.example/|"_s});
    // Only robots.txt is fetched; the refused page is never requested.
    EXPECT_EQ(requested(), QStringList{u"http://private.example/robots.txt"_s});
}

// The Open PageRank key and choice in the settings while the object lives.
class OpenPageRankChosen {
public:
    // Chooses the Open PageRank service and stores its key. The destructor removes both, so later
    // tests fall back to their previous rank source.
    explicit OpenPageRankChosen(const QString& key) {
        OpenSettings()->setValue(u"PageRankService"_s, SourceSettings::OpenPageRank);
        WriteOpenPageRankKey(key);
    }
    ~OpenPageRankChosen() {
        OpenSettings()->remove(u"PageRankService"_s);
        WriteOpenPageRankKey(QString());
    }
    OpenPageRankChosen(const OpenPageRankChosen&) = delete;
    OpenPageRankChosen& operator=(const OpenPageRankChosen&) = delete;
};

TEST_F(LinkValidation, TheRankOfALinkingPageComesFromThePageRankServiceTheSearchesUse) {
    // Open PageRank rates a domain (7), the classic toolbar the page (2).
    web_ = std::make_unique<SimWeb>(QJsonDocument::fromJson(QByteArray(R"({
      "openpagerank": {"key": "demo-key"},
      "sites": {"rated.example": {"rank": 7, "pages": {
        "/": {"body": "<p><a href=\"/links\">Links</a></p>"},
        "/links": {"rank": 2, "body": "<p><a href=\"http://www.mine.example/\">Mine</a></p>"}}}}})"))
                                        .object(),
                                    SimWeb::Tls::On);
    web_->useAsSystemProxy();
    const OpenPageRankChosen chosen(u"demo-key"_s);
    // In "found" there is no Linked On URL, so the crawl finds /links and shows the domain's rank
    // of 7, not the page's rank of 2. In "verified" the known page is found again, and the same
    // rank of 7 is shown.
    const struct {
        const char* name;
        QString linkedOn;
        QStringList shown; // txtURL, txtLinkCode
    } cases[] = {
        {"found",
         QString(),
         {u"http://rated.example/links (PR: 7)"_s,
          u"<a href=\"http://www.mine.example/\">Mine</a>"_s}},
        {"verified",
         u"http://rated.example/links"_s,
         {u"http://rated.example/"_s,
          u"Previously Validated Link Found on: \nhttp://rated.example/links (PR: 7)"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load({item(u"Linked"_s, u"http://rated.example/"_s, u"3"_s, c.linkedOn)});
        select(u"http://rated.example/"_s);
        QStringList seen;
        run("mnuLinkToMySite", [&](frmLinkValidate& window) {
            ASSERT_TRUE(
                WaitUntil([&] { return part<QPushButton>(window, "cmdSave")->isEnabled(); }));
            seen << text(window, "txtURL") << text(window, "txtLinkCode");
            window.close();
        });
        EXPECT_EQ(seen, c.shown);
    }
    const QStringList asked = requested();
    // No request goes to the classic toolbar rank endpoint.
    EXPECT_EQ(asked.filter(u"toolbarqueries"_s), QStringList());
    // One rank lookup for each of the two cases.
    EXPECT_EQ(asked.filter(u"https://openpagerank.com/"_s).size(), 2);
    for (const QJsonObject& request : web_->requests()) {
        if (request.value("url"_L1).toString().startsWith(u"https://openpagerank.com/"_s)) {
            // Every rank lookup sends the key in the API-OPR header.
            EXPECT_EQ(request.value("headers"_L1).toObject().value("API-OPR"_L1).toString(),
                      u"demo-key"_s);
        }
    }
}

TEST_F(LinkValidation, RevalidateKnownWithoutLinkedOnURLsSaysSoAndOpensNothing) {
    // The Linked row has no Linked On URL, and the row that has one is only Contacted, so no row
    // can be revalidated.
    load({item(u"Linked"_s, u"http://still.example/"_s, u"5"_s),
          item(u"Contacted"_s, u"http://new.example/"_s, u"1"_s, u"http://new.example/friends"_s)});
    ScriptedPrompts prompts;
    prompts.Expect(kNoKnownLinks, Answer::Ok);
    // No callback is given, because the window is not expected to open.
    run("mnuRevalidateKnown");
    EXPECT_EQ(windowsShown_, 0);
    EXPECT_FALSE(results_->Changed);
    EXPECT_TRUE(requested().isEmpty());
}

TEST_F(LinkValidation, SpiderContactedWithoutContactedRowsFinishesAtOnceAndMarksTheReport) {
    // One row is Linked and the other has an empty status, so neither is Contacted.
    load({item(u"Linked"_s, u"http://still.example/"_s, u"5"_s),
          item({}, u"http://new.example/"_s, u"1"_s)});
    const std::vector<ReportItem> before = report();
    run("mnuSpiderContacted", [&](frmLinkValidate& window) {
        ASSERT_TRUE(WaitUntil(
            [&] { return part<QPushButton>(window, "cmdClose")->text() == u"Close"_s; }, 5s));
        EXPECT_TRUE(listRows(window).isEmpty());
        part<QPushButton>(window, "cmdClose")->click();
    });
    EXPECT_EQ(windowsShown_, 1);
    EXPECT_EQ(report(), before);
    // An empty list still marks the report changed, and the caption ends with the file name and an
    // asterisk.
    EXPECT_TRUE(results_->Changed);
    EXPECT_TRUE(results_->windowTitle().endsWith(u"partners.hvk*"_s));
    EXPECT_TRUE(requested().isEmpty());
}

// ---- The commands' preconditions ------------------------------------------------------

TEST_F(LinkValidation, EachCommandAsksForTheLinkbackAddressFirstAndEndsWithoutOne) {
    // An empty linkback address forces every command to ask for one first.
    load({item(u"Contacted"_s, u"http://new.example/"_s, u"5"_s),
          item(u"Linked"_s, u"http://still.example/"_s, u"3"_s,
               u"http://still.example/links.html"_s)},
         QString());
    select(u"http://new.example/"_s);
    for (const char* command : {"mnuLinkToMySite", "mnuSpiderContacted", "mnuRevalidateKnown"}) {
        int asked = 0;
        // Rejecting the linkback dialog ends the command before the validation window opens.
        const WhenModal<frmSetLinkBack> cancel([&](frmSetLinkBack& dialog) {
            ++asked;
            dialog.reject();
        });
        run(command);
        EXPECT_EQ(asked, 1) << command;
    }
    EXPECT_EQ(windowsShown_, 0);
    EXPECT_FALSE(results_->Changed);

    // Given an address, the command goes on and looks for links to it.
    const WhenModal<frmSetLinkBack> answer([&](frmSetLinkBack& dialog) {
        part<QLineEdit>(dialog, "txtLinkbackURL")->setText(kMine);
        part<QPushButton>(dialog, "cmdOK")->click();
    });
    QString outcome;
    run("mnuLinkToMySite", [&](frmLinkValidate& window) {
        ASSERT_TRUE(WaitUntil([&] { return part<QPushButton>(window, "cmdSave")->isEnabled(); }));
        outcome = text(window, "txtURL");
        window.close();
    });
    EXPECT_EQ(outcome, u"http://new.example/friends (PR: 3)"_s);
    // The entered address stays on the results window.
    EXPECT_EQ(results_->LinkBackURL, kMine);
    // The window was closed without Save Changes, so the row is still Contacted.
    EXPECT_EQ(row(u"http://new.example/"_s).Status, u"Contacted"_s);
}

TEST_F(LinkValidation, SearchForLinkWithoutACurrentRowDoesNothing) {
    load({item(u"Contacted"_s, u"http://new.example/"_s, u"5"_s)});
    // A row index of -1 means there is no current row.
    results_->grdResults()->SetRow(-1);
    ASSERT_EQ(results_->grdResults()->Row(), -1);
    // No messages are scripted, so any message box would be unexpected.
    ScriptedPrompts prompts;
    run("mnuLinkToMySite");
    EXPECT_EQ(windowsShown_, 0);
    EXPECT_FALSE(results_->Changed);
}

// ---- Stopping -------------------------------------------------------------------------

TEST_F(LinkValidation, ClosingDuringAScanAsksAndNoKeepsTheScanGoing) {
    // The slow site answers only after 3 s, which leaves time to close the window mid-scan.
    load({item(u"Contacted"_s, u"http://slow.example/"_s, u"5"_s)});
    select(u"http://slow.example/"_s);
    run("mnuLinkToMySite", [&](frmLinkValidate& window) {
        // Waiting until its page has been requested ensures the scan is under way.
        ASSERT_TRUE(WaitUntil([&] { return requestedPage(u"http://slow.example/"_s); }));
        {
            ScriptedPrompts prompts;
            prompts.Expect(kCancelScan, Answer::No);
            window.close();
        }
        // Answering No keeps the window open, and the scan goes on to its own outcome.
        EXPECT_TRUE(window.isVisible());
        ASSERT_TRUE(WaitUntil([&] { return part<QPushButton>(window, "cmdSave")->isEnabled(); }));
        EXPECT_EQ(status(window), u"Site spidered, link not found!"_s);
        // With the scan over, the window closes without asking.
        window.close();
    });
    EXPECT_EQ(windowsShown_, 1);
    EXPECT_FALSE(results_->Changed);
}

TEST_F(LinkValidation, ClosingAListDuringAScanWithYesStopsItAndWritesNothing) {
    load({item(u"Contacted"_s, u"http://new.example/"_s, u"5"_s),
          item(u"Contacted"_s, u"http://slow.example/"_s, u"4"_s)});
    const std::vector<ReportItem> before = report();
    run("mnuSpiderContacted", [&](frmLinkValidate& window) {
        ASSERT_TRUE(WaitUntil([&] { return requestedPage(u"http://slow.example/"_s); }));
        // New is already shown as Good while slow is still being scanned.
        EXPECT_EQ(listRows(window),
                  (QStringList{u"Good|http://new.example/|http://new.example/friends (PR: 3)"_s,
                               u"...|http://slow.example/|"_s}));
        ScriptedPrompts prompts;
        prompts.Expect(kCancelScan, Answer::Yes);
        window.close();
        // Answering Yes closes the window at once.
        EXPECT_FALSE(window.isVisible());
    });
    EXPECT_EQ(windowsShown_, 1);
    // New's link found before the stop is not written, because the list's results reach the report
    // only at the end.
    EXPECT_EQ(report(), before);
    EXPECT_FALSE(results_->Changed);
    EXPECT_TRUE(WaitUntil([] { return ChildProcesses(u"fernwick"_s).isEmpty(); }, 5s));
}

TEST_F(LinkValidation, ACrawlerKilledMidScanClosesTheWindowSaysSoOnceAndWritesNothing) {
    load({item(u"Contacted"_s, u"http://new.example/"_s, u"5"_s),
          item(u"Contacted"_s, u"http://slow.example/"_s, u"4"_s)});
    const std::vector<ReportItem> before = report();
    ScriptedPrompts prompts;
    prompts.Expect({u"The crawler stopped working: the child crashed.\n\nThe link check has "
                    u"ended; the report is unchanged."_s,
                    u"Crawler Stopped"_s, Icon::Exclamation},
                   Answer::Ok);
    run("mnuSpiderContacted", [&](frmLinkValidate& window) {
        ASSERT_TRUE(WaitUntil([&] { return requestedPage(u"http://slow.example/"_s); }));
        // There must be exactly one crawler process to kill.
        const QList<pid_t> crawlers = ChildProcesses(u"fernwick"_s);
        ASSERT_EQ(crawlers.size(), 1);
        // SIGKILL makes the crawler die abruptly, which the expected message reports as a crash.
        ASSERT_EQ(::kill(crawlers.first(), SIGKILL), 0);
        // Waits up to ten seconds for the window to close itself after the crash.
        ASSERT_TRUE(WaitUntil([&] { return !window.isVisible(); }, 10s));
    });
    EXPECT_EQ(windowsShown_, 1);
    EXPECT_EQ(report(), before);
    EXPECT_FALSE(results_->Changed);
}

TEST_F(LinkValidation, CancellingAHungCrawlerClosesTheWindowAndSaysSoOnce) {
    load({item(u"Contacted"_s, u"http://slow.example/"_s, u"5"_s)});
    select(u"http://slow.example/"_s);
    ScriptedPrompts prompts;
    // SIGSTOP freezes the crawler, so it stops answering and the 10000 ms no-answer message is
    // expected.
    prompts.Expect({u"The crawler stopped working: no answer within 10000 ms.\n\nThe link check "
                    u"has ended; the report is unchanged."_s,
                    u"Crawler Stopped"_s, Icon::Exclamation},
                   Answer::Ok);
    run("mnuLinkToMySite", [&](frmLinkValidate& window) {
        ASSERT_TRUE(WaitUntil([&] { return requestedPage(u"http://slow.example/"_s); }));
        const QList<pid_t> crawlers = ChildProcesses(u"fernwick"_s);
        ASSERT_EQ(crawlers.size(), 1);
        ASSERT_EQ(::kill(crawlers.first(), SIGSTOP), 0);
        // Cancel while the crawler is frozen closes the window at once; the message is expected
        // only once.
        part<QPushButton>(window, "cmdCancel")->click();
        EXPECT_FALSE(window.isVisible());
    });
    EXPECT_EQ(windowsShown_, 1);
    EXPECT_FALSE(results_->Changed);
    // No crawler process is left afterwards, even though the one here was frozen.
    EXPECT_TRUE(WaitUntil([] { return ChildProcesses(u"fernwick"_s).isEmpty(); }, 5s));
}

TEST_F(LinkValidation, ACrawlerThatCannotStartIsReportedAndNothingIsWritten) {
    load({item(u"Linked"_s, u"http://still.example/"_s, u"5"_s,
               u"http://still.example/links.html"_s)});
    // The missing program is set after loading, so the report itself loaded normally.
    results_->SetCrawlerProgram(u"/nonexistent/fernwick"_s);
    select(u"http://still.example/"_s);
    const std::vector<ReportItem> before = report();
    ScriptedPrompts prompts;
    prompts.Expect({u"The crawler program could not be started:\n/nonexistent/fernwick\n\nNo "
                    u"link was checked; the report is unchanged."_s,
                    u"Crawler Stopped"_s, Icon::Exclamation},
                   Answer::Ok);
    run("mnuLinkToMySite");
    EXPECT_EQ(report(), before);
    EXPECT_FALSE(results_->Changed);
    // No request was made, because no crawler ever ran.
    EXPECT_TRUE(requested().isEmpty());
}

} // namespace
