// The contact locator against the simulated web: a site read page by page to its end,
// the end after more than ten contact methods, pages that fail, stopping during a fetch
// and between two pages (Stop, Esc, the close box, the Close button), double-clicking the
// rows, and opening the window from the results window.
#include "corvane/app/appsettings.h"
#include "corvane/app/modmain.h"
#include "corvane/outreach/frmcontactlocator.h"
#include "corvane/outreach/frmsendmail.h"
#include "corvane/outreach/outreach.h"
#include "corvane/platform/lynxgrid.h"
#include "corvane/report/reportfile.h"
#include "corvane/results/frmmain.h"
#include "corvane/robotstxtsetting.h"
#include "fernwick/http/httptransfer.h"
#include "fernwick/http/politetransfer.h"
#include "qtprinters.h"
#include "scopedvariable.h"
#include "support/scriptedprompts.h"
#include "support/simweb.h"
#include "support/waiting.h"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using messageboxes::Answer;
using messageboxes::Icon;

namespace {

const messageboxes::Message kComplete{u"Collection complete!"_s, u"Done!"_s, Icon::Information};
const messageboxes::Message kStopped{u"Collection Stopped!"_s, u"Done!"_s, Icon::Information};
const QString kStart = u"http://www.shop.example/"_s;

// The second message at the end of a collection that ran out of pages after some of them
// could not be read.
const QString kNotRead = u"%1 of %2 pages of the site could not be read, so contacts may be "
                         u"missing from the list.\n\nThe first reason: %3"_s;
messageboxes::Message notRead(int pages, int of, const QString& reason) {
    return {kNotRead.arg(pages).arg(of).arg(reason), u"Collection Incomplete"_s, Icon::Exclamation};
}

QJsonObject scenario(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// What the list shows, row by row: kind and address.
using Rows = std::vector<std::pair<QString, QString>>;

// Records the addresses handed to the desktop while it lives.
class ShellOpenings {
public:
    ShellOpenings()
        : previous_(shell::SetOpener([this](const QUrl& address) {
              opened.push_back(address);
              return true;
          })) {}
    ~ShellOpenings() { shell::SetOpener(previous_); }
    ShellOpenings(const ShellOpenings&) = delete;
    ShellOpenings& operator=(const ShellOpenings&) = delete;

    std::vector<QUrl> opened;

private:
    shell::Opener previous_;
};

class ContactLocator : public testing::Test {
protected:
    void SetUp() override {
        results_ = std::make_unique<frmMain>();
        results_->show();
    }

    // Shows the window for the start address, which starts the collection.
    frmContactLocator& open(const QString& start = kStart, int row = -1) {
        locator_ = std::make_unique<frmContactLocator>(*results_, row);
        locator_->StartURL = start;
        locator_->show();
        return *locator_;
    }
    QString label(const char* name) const {
        const auto* found = locator_->findChild<QLabel*>(QString::fromLatin1(name));
        return found != nullptr ? found->text() : u"(missing)"_s;
    }
    QPushButton& button(const char* name) const {
        return *locator_->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    LynxGrid& list() const { return *locator_->findChild<LynxGrid*>(u"lstContact"_s); }
    Rows rows() const {
        Rows shown;
        for (int row = 0; row < list().ItemCount(); ++row)
            shown.emplace_back(list().CellText(row, 0), list().CellText(row, 1));
        return shown;
    }
    void doubleClick(int row) const {
        const QRect cell = list().visualRect(list().model()->index(row, 1));
        QTest::mouseDClick(list().viewport(), Qt::LeftButton, {}, cell.center());
    }
    static bool waitForPrompts(const ScriptedPrompts& prompts, std::size_t count) {
        return WaitUntil([&] { return prompts.Shown().size() >= count; });
    }
    static QStringList requested(const SimWeb& web) {
        QStringList urls;
        for (const QJsonObject& request : web.requests())
            urls << request[u"url"_s].toString();
        return urls;
    }

    // The pages asked for here are those of a locator that knows no robots.txt.
    RobotsTxtSetting robots_{false};
    std::unique_ptr<frmMain> results_;
    std::unique_ptr<frmContactLocator> locator_;
};

TEST_F(ContactLocator, ReadsASiteBreadthFirstAndListsItsContactsSorted) {
    SimWeb web(scenario(R"({"sites": {
      "www.shop.example": {"pages": {
        "/": {"body": "<html><a href=\"mailto:Sales@Shop.example?subject=Links\">Mail</a> <a href=about.html>About</a> <a href=\"Contact.html\">Contact us</a> <a href=logo-contact.jpg>x</a> <a href=\"http://www.other.example/contact.html\">x</a></html>"},
        "/about.html": {"body": "<p><a href=mailto:sales@shop.example>x</a> <a href=\"mailto:press@shop.example\">x</a> <a href=\"team/contact-us.html?from=about#form\">x</a>"},
        "/Contact.html": {"body": "<p><a href=index.html>Home</a> <a href=Contact.html>x</a>"},
        "/team/contact-us.html": {"body": "<p><a href=\"../about.html\">x</a> <a href=mailto:webmaster@shop.example>x</a>"},
        "/index.html": {"body": "<p>Nothing here."}}},
      "www.other.example": {"pages": {"*": {"body": "<p>"}}}}})"));
    web.useAsSystemProxy();
    ScriptedPrompts prompts;
    prompts.Expect(kComplete, Answer::Ok);
    open();
    EXPECT_EQ(label("Label1"), u"Attempting to Locate Contact Info"_s);
    EXPECT_TRUE(button("cmdStop").isEnabled());
    ASSERT_TRUE(waitForPrompts(prompts, 1));

    EXPECT_EQ(requested(web),
              (QStringList{kStart, kStart + u"about.html"_s, kStart + u"Contact.html"_s,
                           kStart + u"team/contact-us.html"_s, kStart + u"index.html"_s}));
    for (const QJsonObject& request : web.requests())
        EXPECT_EQ(request[u"headers"_s][u"User-Agent"_s].toString(),
                  HttpTransfer::BrowserUserAgent());
    EXPECT_EQ(rows(), (Rows{{u"Email"_s, u"press@shop.example"_s},
                            {u"Email"_s, u"Sales@Shop.example"_s},
                            {u"Email"_s, u"webmaster@shop.example"_s},
                            {u"Web"_s, kStart + u"Contact.html"_s},
                            {u"Web"_s, kStart + u"team/contact-us.html"_s}}));
    EXPECT_EQ(label("lblScanned"), u"Pages Scanned: 5"_s);
    EXPECT_EQ(label("Label1"), u"Scan Complete..."_s);
    EXPECT_FALSE(button("cmdStop").isEnabled());
    EXPECT_EQ(locator_->Queue().size(), 5);
    // The dots have stopped with the collection.
    const QString dots = label("lblDots");
    PumpFor(1200ms);
    EXPECT_EQ(label("lblDots"), dots);
    EXPECT_EQ(requested(web).size(), 5);
}

TEST_F(ContactLocator, EndsOnceMoreThanTenContactsAreListed) {
    SimWeb web(scenario(R"({"sites": {"www.shop.example": {"pages": {
        "/": {"body": "<p><a href=mailto:a1@shop.example> <a href=mailto:a2@shop.example> <a href=mailto:a3@shop.example> <a href=mailto:a4@shop.example> <a href=mailto:a5@shop.example> <a href=mailto:a6@shop.example> <a href=two.html>"},
        "/two.html": {"body": "<p><a href=mailto:b1@shop.example> <a href=mailto:b2@shop.example> <a href=mailto:b3@shop.example> <a href=mailto:b4@shop.example> <a href=three.html> <a href=contact.html>"},
        "/three.html": {"body": "<p><a href=mailto:c1@shop.example>"},
        "/contact.html": {"body": "<p><a href=mailto:c2@shop.example>"}}}}})"));
    web.useAsSystemProxy();
    ScriptedPrompts prompts;
    prompts.Expect(kComplete, Answer::Ok);
    open();
    ASSERT_TRUE(waitForPrompts(prompts, 1));
    EXPECT_EQ(list().ItemCount(), 11);
    EXPECT_EQ(label("lblScanned"), u"Pages Scanned: 2"_s);
    EXPECT_EQ(requested(web), (QStringList{kStart, kStart + u"two.html"_s}));
}

// A page of 15,000 mail links: the list ends at the contact after the tenth, and the
// rest of the page is not read.
TEST_F(ContactLocator, APageOfThousandsOfMailLinksEndsAtTheEleventhContact) {
    QString page = u"<p>"_s;
    for (int i = 0; i < 15'000; ++i)
        page += u"<a href=mailto:m%1@shop.example>"_s.arg(i);
    page += u"<a href=more.html>"_s;
    QJsonObject pages{{u"/"_s, QJsonObject{{u"body"_s, page}}}};
    SimWeb web(QJsonObject{
        {u"sites"_s, QJsonObject{{u"www.shop.example"_s, QJsonObject{{u"pages"_s, pages}}}}}});
    web.useAsSystemProxy();
    ScriptedPrompts prompts;
    prompts.Expect(kComplete, Answer::Ok);
    QElapsedTimer clock;
    clock.start();
    open();
    ASSERT_TRUE(waitForPrompts(prompts, 1));
    std::printf("a page of 15,000 mail links, from the start to the end: %lld ms\n",
                clock.elapsed());
    EXPECT_EQ(list().ItemCount(), 11);
    EXPECT_EQ(rows().front(), (std::pair{u"Email"_s, u"m0@shop.example"_s}));
    EXPECT_EQ(label("lblScanned"), u"Pages Scanned: 1"_s);
    EXPECT_EQ(requested(web), QStringList{kStart});
}

// On a site of endless generated pages with long names, the queue stops growing once
// its addresses fill their memory bound, and the collection goes on over what it holds.
TEST_F(ContactLocator, OnACrawlTrapTheQueueStopsGrowingWhileThePagesGoOn) {
    SimWeb web(scenario(R"({"sites": {"trap.example": {
        "trap": {"links": 200, "name_length": 1000}}}})"));
    web.useAsSystemProxy();
    ScriptedPrompts prompts;
    prompts.Expect(kStopped, Answer::Ok);
    open(u"http://trap.example/"_s);
    ASSERT_TRUE(WaitUntil([this] { return label("lblScanned") == u"Pages Scanned: 14"_s; }));
    const qsizetype queued = locator_->Queue().size();
    ASSERT_TRUE(WaitUntil([this] { return label("lblScanned") == u"Pages Scanned: 20"_s; }));
    button("cmdStop").click();
    ASSERT_TRUE(waitForPrompts(prompts, 1));
    EXPECT_EQ(locator_->Queue().size(), queued);
    EXPECT_TRUE(rows().empty());
}

TEST_F(ContactLocator, APageThatCannotBeHadIsPassedOver) {
    SimWeb web(scenario(R"({"sites": {
      "www.shop.example": {"pages": {
        "/": {"body": "<p><a href=error.html> <a href=reset.html> <a href=missing.html> <a href=http://shop.example/gone.html> <a href=last.html>"},
        "/error.html": {"status": 500, "body": "<a href=mailto:no@shop.example>"},
        "/reset.html": {"hostile": "reset"},
        "/last.html": {"body": "<p><a href=mailto:info@shop.example>"}}}}})"));
    web.useAsSystemProxy();
    ScriptedPrompts prompts;
    prompts.Expect(kComplete, Answer::Ok);
    prompts.Expect(
        notRead(4, 6, u"http://www.shop.example/error.html answered with HTTP status 500"_s),
        Answer::Ok);
    open();
    ASSERT_TRUE(waitForPrompts(prompts, 2));
    EXPECT_EQ(rows(), (Rows{{u"Email"_s, u"info@shop.example"_s}}));
    EXPECT_EQ(label("lblScanned"), u"Pages Scanned: 6"_s);
    EXPECT_EQ(label("Label1"), u"Scan Complete..."_s);
}

// A site served over https only, started from its http address as a search result may
// give it: the start page arrives from https after a redirect, root-relative and
// protocol-relative links (one to the site's bare domain) lead to its pages there, a link
// back home is not read twice, and the contact page found three levels down is listed
// with the address it is read from.
TEST_F(ContactLocator, FindsTheContactPageOfAnHttpsOnlySite) {
    SimWeb web(scenario(R"({"sites": {
      "www.shop.example": {"redirect_to_https": true, "pages": {
        "/": {"body": "<p><a href=\"/company/\">Company</a> <a href=\"//www.shop.example/\">Home</a> <a href=\"https://www.other.example/contact.html\">x</a>"},
        "/company/": {"body": "<p><a href=\"//shop.example/company/team.html\">Team</a> <a href=\"../company/reach-us/\">Reach us</a>"},
        "/company/reach-us/": {"body": "<p><a href=\"/contact.html?from=reach\">Contact</a>"},
        "/contact.html": {"body": "<p><a href=\"mailto:owner@shop.example\">Mail</a>"}}},
      "shop.example": {"redirect_to_https": true, "pages": {"*": {"body": "<p>Team"}}}}})"),
               SimWeb::Tls::On);
    web.useAsSystemProxy();
    ScriptedPrompts prompts;
    prompts.Expect(kComplete, Answer::Ok);
    open();
    ASSERT_TRUE(waitForPrompts(prompts, 1));
    const QString site = u"https://www.shop.example/"_s;
    EXPECT_EQ(requested(web),
              (QStringList{kStart, site, site + u"company/"_s,
                           u"https://shop.example/company/team.html"_s,
                           site + u"company/reach-us/"_s, site + u"contact.html"_s}));
    EXPECT_EQ(rows(),
              (Rows{{u"Email"_s, u"owner@shop.example"_s}, {u"Web"_s, site + u"contact.html"_s}}));
    EXPECT_EQ(label("lblScanned"), u"Pages Scanned: 5"_s);
}

// Without a network nothing is read, and the end says so rather than passing for a site
// without contacts.
TEST_F(ContactLocator, OfflineTheEndSaysThatNoPageCouldBeRead) {
    const ScopedVariable offline("http_proxy", SimWeb::UnreachableProxyUrl().toUtf8());
    ScriptedPrompts prompts;
    prompts.Expect(kComplete, Answer::Ok);
    prompts.Expect(notRead(1, 1, u"Connection refused"_s), Answer::Ok);
    open();
    ASSERT_TRUE(waitForPrompts(prompts, 2));
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(label("lblScanned"), u"Pages Scanned: 1"_s);
    EXPECT_EQ(label("Label1"), u"Scan Complete..."_s);
}

// The setting as the user leaves it (absent: on) and turned off: on, the site's
// robots.txt is read first and a page it disallows is passed over unread, as a page that
// cannot be had; off, every page is read.
struct RobotsWay {
    const char* name;
    const char* setting; // the text in the settings file, or null for none
    QStringList requested;
    Rows rows;
    bool pageDisallowed;
};

void PrintTo(const RobotsWay& way, std::ostream* os) {
    *os << way.name;
}

const RobotsWay kRobotsWays[] = {
    {"OnWhenAbsent",
     nullptr,
     {kStart + u"robots.txt"_s, kStart, kStart + u"about.html"_s},
     {{u"Email"_s, u"info@shop.example"_s}, {u"Web"_s, kStart + u"private/contact.html"_s}},
     true},
    {"On",
     "True",
     {kStart + u"robots.txt"_s, kStart, kStart + u"about.html"_s},
     {{u"Email"_s, u"info@shop.example"_s}, {u"Web"_s, kStart + u"private/contact.html"_s}},
     true},
    {"Off",
     "False",
     {kStart, kStart + u"private/contact.html"_s, kStart + u"about.html"_s},
     {{u"Email"_s, u"owner@shop.example"_s},
      {u"Email"_s, u"info@shop.example"_s},
      {u"Web"_s, kStart + u"private/contact.html"_s}},
     false},
};

class RobotsTxt : public ContactLocator, public testing::WithParamInterface<RobotsWay> {};

TEST_P(RobotsTxt, ThePagesTheSiteDisallowsArePassedOverUnreadWhileTheSettingIsOn) {
    const RobotsWay& way = GetParam();
    // The fixture turned the setting off; here it is as the case says.
    OpenSettings()->remove(u"RespectRobotsTxt"_s);
    if (way.setting != nullptr)
        OpenSettings()->setValue(u"RespectRobotsTxt"_s, QString::fromLatin1(way.setting));
    SimWeb web(scenario(R"({"sites": {"www.shop.example": {
        "robots": "User-agent: *\nDisallow: /private/",
        "pages": {
          "/": {"body": "<p><a href=private/contact.html>Contact</a> <a href=about.html>About</a>"},
          "/private/contact.html": {"body": "<p><a href=mailto:owner@shop.example>"},
          "/about.html": {"body": "<p><a href=mailto:info@shop.example>"}}}}})"));
    web.useAsSystemProxy();
    ScriptedPrompts prompts;
    prompts.Expect(kComplete, Answer::Ok);
    if (way.pageDisallowed)
        prompts.Expect(
            notRead(1, 3,
                    PoliteTransfer::DisallowedReason(QUrl(kStart + u"private/contact.html"_s))),
            Answer::Ok);
    open();
    ASSERT_TRUE(waitForPrompts(prompts, way.pageDisallowed ? 2 : 1));
    EXPECT_EQ(requested(web), way.requested);
    EXPECT_EQ(rows(), way.rows);
    EXPECT_EQ(label("lblScanned"), u"Pages Scanned: 3"_s);
    EXPECT_EQ(label("Label1"), u"Scan Complete..."_s);
}

INSTANTIATE_TEST_SUITE_P(Settings, RobotsTxt, testing::ValuesIn(kRobotsWays),
                         [](const testing::TestParamInfo<RobotsWay>& each) {
                             return std::string(each.param.name);
                         });

// Each way of stopping, pressed while a page is on its way: the page still arrives, is
// not examined, and ends the collection.
struct StopWay {
    const char* name;
    std::function<void(frmContactLocator&)> press;
};

void PrintTo(const StopWay& way, std::ostream* os) {
    *os << way.name;
}

class StopDuringAFetch : public ContactLocator, public testing::WithParamInterface<StopWay> {};

TEST_P(StopDuringAFetch, EndsWhenThePageArrivesAndThenTheWindowCloses) {
    SimWeb web(scenario(R"({"sites": {"www.shop.example": {"pages": {
        "/": {"body": "<p><a href=mailto:info@shop.example> <a href=two.html>", "delay_ms": 1500},
        "/two.html": {"body": "<p>"}}}}})"));
    web.useAsSystemProxy();
    ScriptedPrompts prompts;
    prompts.Expect(kStopped, Answer::Ok);
    frmContactLocator& window = open();
    ASSERT_TRUE(WaitUntil([this] { return label("lblScanned") == u"Pages Scanned: 1"_s; }));
    GetParam().press(window);
    EXPECT_EQ(label("Label1"), u"Stopping..."_s);
    EXPECT_FALSE(button("cmdStop").isEnabled());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(prompts.Shown().empty());

    ASSERT_TRUE(waitForPrompts(prompts, 1));
    EXPECT_EQ(label("Label1"), u"Scan Stopped..."_s);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(requested(web), QStringList{kStart});

    // Esc now does nothing; Close closes.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    button("cmdClose").click();
    EXPECT_FALSE(window.isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, StopDuringAFetch,
    testing::Values(
        StopWay{"StopButton",
                [](frmContactLocator& w) { w.findChild<QPushButton*>(u"cmdStop"_s)->click(); }},
        StopWay{"Esc", [](frmContactLocator& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        StopWay{"CloseBox", [](frmContactLocator& w) { w.close(); }},
        StopWay{"CloseButton",
                [](frmContactLocator& w) { w.findChild<QPushButton*>(u"cmdClose"_s)->click(); }}),
    [](const testing::TestParamInfo<StopWay>& p) { return std::string(p.param.name); });

// A stop while no page is on its way (between one page's arrival and the next request)
// still ends the collection.
TEST_F(ContactLocator, AStopBetweenTwoPagesEndsTheCollection) {
    SimWeb web(scenario(R"({"sites": {"www.shop.example": {"pages": {
        "/": {"body": "<p><a href=mailto:info@shop.example> <a href=two.html>"},
        "/two.html": {"body": "<p><a href=mailto:two@shop.example>"}}}}})"));
    web.useAsSystemProxy();
    ScriptedPrompts prompts;
    prompts.Expect(kStopped, Answer::Ok);
    open();
    // The first contact is listed while the first page is examined: no fetch is under way.
    QObject::connect(list().model(), &QAbstractItemModel::rowsInserted, locator_.get(),
                     [this] { button("cmdStop").click(); });
    ASSERT_TRUE(waitForPrompts(prompts, 1));
    EXPECT_EQ(label("Label1"), u"Scan Stopped..."_s);
    EXPECT_FALSE(button("cmdStop").isEnabled());
    EXPECT_EQ(rows(), (Rows{{u"Email"_s, u"info@shop.example"_s}}));
    PumpFor(300ms);
    EXPECT_EQ(requested(web), QStringList{kStart});
    EXPECT_EQ(label("lblScanned"), u"Pages Scanned: 1"_s);
}

TEST_F(ContactLocator, DoubleClickingAWebRowStopsTheCollectionAndOpensThePage) {
    SimWeb web(scenario(R"({"sites": {"www.shop.example": {"pages": {
        "/": {"body": "<p><a href=contact.html> <a href=mailto:info@shop.example>"},
        "/contact.html": {"body": "<p>", "delay_ms": 1500}}}}})"));
    web.useAsSystemProxy();
    ScriptedPrompts prompts;
    prompts.Expect(kStopped, Answer::Ok);
    ShellOpenings shell;
    open();
    ASSERT_TRUE(WaitUntil([this] { return label("lblScanned") == u"Pages Scanned: 2"_s; }));
    ASSERT_EQ(rows(),
              (Rows{{u"Email"_s, u"info@shop.example"_s}, {u"Web"_s, kStart + u"contact.html"_s}}));
    doubleClick(1);
    EXPECT_EQ(shell.opened, std::vector{QUrl(kStart + u"contact.html"_s)});
    EXPECT_EQ(label("Label1"), u"Stopping..."_s);
    ASSERT_TRUE(waitForPrompts(prompts, 1));
    EXPECT_EQ(label("Label1"), u"Scan Stopped..."_s);

    // Once stopped, a double-click only opens; below the rows it does nothing.
    doubleClick(1);
    QTest::mouseDClick(list().viewport(), Qt::LeftButton, {},
                       QPoint(10, list().viewport()->height() - 5));
    EXPECT_EQ(shell.opened.size(), 2u);
    EXPECT_EQ(prompts.Shown().size(), 1u);
}

TEST_F(ContactLocator, DoubleClickingAnEmailRowStopsTheCollectionAndWritesToTheAddress) {
    SimWeb web(scenario(R"({"sites": {"www.shop.example": {"pages": {
        "/": {"body": "<p><a href=\"mailto:Info@Shop.example?subject=Links\"> <a href=two.html>"},
        "/two.html": {"body": "<p><a href=three.html>", "delay_ms": 1500},
        "/three.html": {"body": "<p>"}}}}})"));
    web.useAsSystemProxy();
    ScriptedPrompts prompts;
    prompts.Expect(kStopped, Answer::Ok);
    open();
    ASSERT_TRUE(WaitUntil([this] { return label("lblScanned") == u"Pages Scanned: 2"_s; }));
    QString writtenTo;
    WhenModal<frmSendMail> write([&](frmSendMail& window) {
        writtenTo = window.ToAddress;
        // The page on its way arrives meanwhile and ends the collection.
        WaitUntil([&prompts] { return !prompts.Shown().empty(); });
        window.reject();
    });
    doubleClick(0);
    EXPECT_EQ(writtenTo, u"Info@Shop.example"_s);
    EXPECT_EQ(label("Label1"), u"Scan Stopped..."_s);
    PumpFor(300ms);
    EXPECT_EQ(requested(web), (QStringList{kStart, kStart + u"two.html"_s}));
    EXPECT_EQ(prompts.Shown().size(), 1u);
}

TEST_F(ContactLocator, TheRowKeepsTheFirstAddressFoundOrTheOneDoubleClicked) {
    SimWeb web(scenario(R"({"sites": {"www.shop.example": {"pages": {
        "/": {"body": "<p><a href=\"mailto:Sales@Shop.example?subject=Links\"> <a href=two.html>"},
        "/two.html": {"body": "<p><a href=mailto:press@shop.example>x</a>"}}}}})"));
    web.useAsSystemProxy();
    results_->AddResult(kStart, 4, 1, u"k"_s, 10, -1);
    results_->AddResult(kStart + u"two.html"_s, 4, 2, u"k"_s, 10, -1);
    results_->SetOutreach(1, {.ContactEmail = u"kept@shop.example"_s});
    results_->MarkSaved();
    const auto collect = [&](int row) {
        ScriptedPrompts prompts;
        prompts.Expect(kComplete, Answer::Ok);
        open(kStart, row);
        EXPECT_TRUE(waitForPrompts(prompts, 1));
    };

    collect(1);
    EXPECT_EQ(results_->Outreach(1).ContactEmail, u"kept@shop.example"_s) << "had one already";
    EXPECT_FALSE(results_->Changed);
    ASSERT_EQ(rows().at(1), (std::pair{u"Email"_s, u"press@shop.example"_s}));
    WhenModal<frmSendMail> write([](frmSendMail& window) { window.reject(); });
    doubleClick(1);
    EXPECT_EQ(results_->Outreach(1).ContactEmail, u"press@shop.example"_s);
    EXPECT_TRUE(results_->Changed);

    collect(0);
    EXPECT_EQ(results_->Outreach(0).ContactEmail, u"Sales@Shop.example"_s);
    EXPECT_EQ(results_->Outreach(1).ContactEmail, u"press@shop.example"_s);
}

// The results window opens the locator for a row's site: from the menu with the current
// row, and from a click on the row's Contact cell, which shows the hand pointer.
class FromTheResults : public ContactLocator {
protected:
    void SetUp() override {
        ContactLocator::SetUp();
        AttachOutreach(*results_);
        ReportContent report;
        report.Title = u"Results Displayed: 2  Data Collected at: 12/13/26 2:05 AM"_s;
        report.Items = {{{},
                         u"http://www.one.example/"_s,
                         u"5"_s,
                         u"1"_s,
                         u"k"_s,
                         u"10"_s,
                         u"No Data"_s,
                         u"300"_s,
                         {}},
                        {{}, kStart, u"4"_s, u"2"_s, u"k"_s, u"10"_s, u"No Data"_s, u"200"_s, {}}};
        const QString path = QDir(folder_.path()).filePath(u"r.hvk"_s);
        reportfile::Save(path, report);
        QString loaded = path;
        results_->LoadReport(loaded);
        grid_ = results_->grdResults();
        ASSERT_EQ(grid_->ItemCount(), 2);
    }

    // What the locator shown by act looked like at its end: its start address, its
    // counter and its state line; empty when none was shown.
    QStringList locatorShownBy(const std::function<void()>& act) {
        QStringList seen;
        WhenModal<frmContactLocator> finish([&seen](frmContactLocator& window) {
            seen << window.StartURL;
            WaitUntil(
                [&window] { return !window.findChild<QPushButton*>(u"cmdStop"_s)->isEnabled(); });
            seen << window.findChild<QLabel*>(u"lblScanned"_s)->text()
                 << window.findChild<QLabel*>(u"Label1"_s)->text();
            window.findChild<QPushButton*>(u"cmdClose"_s)->click();
        });
        act();
        return seen;
    }
    QPoint cell(int row, int col) const {
        return grid_->visualRect(grid_->model()->index(row, col)).center();
    }

    QTemporaryDir folder_;
    LynxGrid* grid_ = nullptr;
};

TEST_F(FromTheResults, TheMenuAndTheContactCellOpenTheLocatorForTheRow) {
    SimWeb web(scenario(R"({"sites": {
        "www.shop.example": {"pages": {"/": {"body": "<p>One page."}}},
        "www.one.example": {"pages": {"/": {"body": "<p>One page."}}}}})"));
    web.useAsSystemProxy();
    ScriptedPrompts prompts;
    prompts.Expect(kComplete, Answer::Ok);
    prompts.Expect(kComplete, Answer::Ok);
    const int row = grid_->CellText(0, frmMain::ColURL) == kStart ? 0 : 1;

    grid_->SetRow(row);
    EXPECT_EQ(
        locatorShownBy([this] { results_->findChild<QAction*>(u"mnuContactInfo"_s)->trigger(); }),
        (QStringList{kStart, u"Pages Scanned: 1"_s, u"Scan Complete..."_s}));

    QTest::mouseMove(grid_->viewport(), cell(1 - row, frmMain::ColContact));
    EXPECT_EQ(grid_->MousePointer(), LynxGrid::CustomPointer);
    EXPECT_EQ(
        locatorShownBy([&] {
            QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {},
                              cell(1 - row, frmMain::ColContact));
        }),
        (QStringList{u"http://www.one.example/"_s, u"Pages Scanned: 1"_s, u"Scan Complete..."_s}));
    QTest::mouseMove(grid_->viewport(), cell(1 - row, frmMain::ColKeyword));
    EXPECT_EQ(grid_->MousePointer(), LynxGrid::DefaultPointer);
}

TEST_F(FromTheResults, TheMenuWithoutACurrentRowOpensNothing) {
    ScriptedPrompts prompts;
    grid_->SetRow(-1);
    EXPECT_EQ(
        locatorShownBy([this] { results_->findChild<QAction*>(u"mnuContactInfo"_s)->trigger(); }),
        QStringList{});
}

} // namespace
