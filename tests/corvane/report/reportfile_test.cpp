// The report file: what a saved report holds, what loading gives back (with the fall-backs
// to the user's mail defaults), where the passwords go, and what a failure leaves.
#include "corvane/app/appsettings.h"
#include "corvane/platform/secretstore.h"
#include "corvane/platform/xmlelement.h"
#include "corvane/report/reportfile.h"
#include "corvane/report/reportmodel.h"
#include "qtprinters.h"

#include <csignal>
#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QXmlStreamReader>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using Attributes = std::vector<std::pair<QString, QString>>;

// AppSettings() returns a reference to one shared settings record. SetUp copies it into saved_ and
// fills the mail defaults that Save and Load fall back to. TearDown copies it back so other tests
// see the settings unchanged.
class ReportFileTest : public testing::Test {
protected:
    void SetUp() override {
        saved_ = AppSettings();
        AppSettingsRecord& defaults = AppSettings();
        defaults.DefaultSMTPServer = u"mail.default.example"_s;
        defaults.DefaultSMTPPort = u"587"_s;
        defaults.DefaultSMTPUser = u"default-user"_s;
        defaults.DefaultSMTPPassword = u"default-secret"_s;
        defaults.DefaultEmailFromName = u"Default Sender"_s;
        defaults.DefaultEmailFromAddress = u"sender@default.example"_s;
    }
    void TearDown() override { AppSettings() = saved_; }

    QString path(const QString& name) const { return QDir(folder_.path()).filePath(name); }
    // ASSERT_TRUE here returns only from this helper, so a failed open does not stop the calling
    // test; its later checks fail instead.
    void writeBytes(const QString& name, const QByteArray& bytes) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that cannot be opened reads as empty bytes.
    QByteArray readBytes(const QString& name) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir folder_;
    AppSettingsRecord saved_;
};

// The name and attributes of every element in the file, in document order.
std::vector<std::pair<QString, Attributes>> elementsIn(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&file);
    std::vector<std::pair<QString, Attributes>> elements;
    // Only start elements are kept; text, comments and end tags are skipped. Nested elements
    // appear in document order, with attributes in the order the reader reports them.
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        Attributes attributes;
        for (const QXmlStreamAttribute& attribute : reader.attributes())
            attributes.emplace_back(attribute.name().toString(), attribute.value().toString());
        elements.emplace_back(reader.name().toString(), attributes);
    }
    // A parse error also ends the loop through atEnd, so the reader is checked for one afterwards.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return elements;
}

// Sets every property and three rows whose values carry markup, quotes, ampersands, non-ASCII
// text, a number with a comma, empty Status and LinkedOn fields, and a URL with spaces. A save
// followed by a load must escape and keep each of them.
ReportContent everyValueSet() {
    ReportContent report;
    report.Title = u"Results Displayed: 3  Data Collected at: 12/13/26 2:05 AM"_s;
    ReportProperties& p = report.Properties;
    p.LinkBackURL = u"http://www.mine.example/links.html?a=1&b=\"2\""_s;
    p.EmailFromName = u"Zoë <Partner> & Co"_s;
    p.EmailFromAddress = u"zoe@mine.example"_s;
    p.SMTPPort = 2525;
    p.SMTPServer = u"smtp.mine.example"_s;
    p.SMTPUser = u"zoe"_s;
    p.SMTPPassword = u"mail-secret"_s;
    p.EmailTemplateFile = u"/home/zoe/.local/share/Corvane/Emails/first.txt"_s;
    p.LinksPerPage = u"25"_s;
    p.OutputPrefix = u"links"_s;
    p.OutputExtension = u".html"_s;
    p.LinkPageTemplate = u"/home/zoe/template.htm"_s;
    p.OutputFolder = u"/home/zoe/site/"_s;
    p.FTPServer = u"ftp.mine.example"_s;
    p.FTPPort = u"21"_s;
    p.FTPUser = u"zoe-ftp"_s;
    p.FTPPW = u"ftp-secret"_s;
    p.FTPFolder = u"/public_html/links"_s;
    report.Items = {
        {u"Linked"_s, u"http://www.a.example/?q=1&r=2"_s, u"6"_s, u"3"_s,
         u"Links to: www.rival.example"_s, u"1,200"_s, u"No Data"_s, u"88"_s,
         u"http://www.a.example/partners.html"_s},
        {{},
         u"http://www.b.example/"_s,
         u"4"_s,
         u"17"_s,
         u"\"red\" <shoes> & 'socks' — Grüße"_s,
         u"45"_s,
         u"12"_s,
         u"40"_s,
         {}},
        {u"Refused"_s, u"http://www.c.example/"_s, u"3"_s, u"120"_s, u"красные туфли"_s, u"10"_s,
         u"0"_s, u"-2"_s, u"http://www.c.example/a  b c"_s},
    };
    return report;
}

// Every kind of value a row holds: link and outreach histories, markup, line ends, tabs,
// characters outside the basic plane and characters XML cannot carry.
ReportContent everyKindOfRow() {
    // Builds on everyValueSet. The first row gets a link history and the second an outreach
    // history with one sent message. A fourth row's URL holds a control character, tab, CRLF, a
    // lone surrogate and a character outside the basic plane.
    ReportContent report = everyValueSet();
    LinkHistory& history = report.Items[0].History;
    history.FirstSeen = QDate(2026, 10, 1);
    history.LastSeen = QDate(2026, 12, 1);
    history.LastChecked = QDate(2026, 12, 13);
    history.LastOutcome = LinkHistory::Outcome::NotChecked;
    history.LastReason = u"timed out <after 30 s> & gave up"_s;
    history.Changes = {{QDate(2026, 10, 1), true}, {QDate(2026, 11, 2), false}};
    OutreachHistory& outreach = report.Items[1].Outreach;
    outreach.ContactEmail = u"webmaster@b.example"_s;
    outreach.Sent = {{QDateTime(QDate(2026, 12, 1), QTime(9, 30), Qt::UTC), u"first offer.txt"_s,
                      u"<a;b%c@mine.example>"_s, 0}};
    outreach.RepliedOn = QDate(2026, 12, 3);
    outreach.BounceReason = u"550 no such user"_s;
    report.Items.push_back({u"Contacted"_s,
                            u"http://d.example/\u0001?q=\"x\"\t&y\r\nz"_s + QChar(0xD800) +
                                QString::fromUcs4(U"\U0001F600"),
                            {},
                            u"0"_s,
                            u"'single' > other"_s,
                            u"-1"_s,
                            u"No Data"_s,
                            u"0"_s,
                            u"http://d.example/links.html"_s});
    return report;
}

// The version of the program that wrote it aside.
QByteArray versionless(QByteArray bytes) {
    // Removes the first Version attribute from its leading space through its closing quote; the
    // +10 skips the ten characters of the searched text. For example, <CorvaneReport Version="1.2"
    // Title="t"> becomes <CorvaneReport Title="t">. Bytes without the attribute come back
    // unchanged.
    const qsizetype at = bytes.indexOf(" Version=\"");
    if (at >= 0)
        bytes.remove(at, bytes.indexOf('"', at + 10) + 1 - at);
    return bytes;
}

// A report file is these bytes whatever writes it: files saved before and after any
// change of the program's writer are the same.
TEST_F(ReportFileTest, AReportIsSavedAsTheSameBytes) {
    QFile expectedFile(QDir(QStringLiteral(REPORT_EXPECTED_DIR)).filePath(u"report.hvk"_s));
    ASSERT_TRUE(expectedFile.open(QIODevice::ReadOnly));
    const QByteArray expected = versionless(expectedFile.readAll());
    // Guards against a reference with no rows, which would let a save that drops every row still
    // match.
    ASSERT_TRUE(expected.contains("<ResultItem"));

    const ReportContent report = everyKindOfRow();
    reportfile::Save(path(u"report.hvk"_s), report);
    EXPECT_EQ(versionless(readBytes(u"report.hvk"_s)), expected);

    // The rows read one at a time out of a report's grid, as the results window saves.
    ReportModel model;
    model.Load(report, path(u"report.hvk"_s));
    // This overload takes the title, the model and its ItemSource instead of a ReportContent, and
    // must produce the same bytes.
    reportfile::Save(path(u"grid.hvk"_s), model.Title(), model, model.ItemSource());
    EXPECT_EQ(versionless(readBytes(u"grid.hvk"_s)), expected);
}

TEST_F(ReportFileTest, ASavedReportLoadsBackWithEverySettingAndRow) {
    const ReportContent report = everyValueSet();
    reportfile::Save(path(u"report.hvk"_s), report);

    // The second argument is the previous properties, as the port test uses; an empty set here.
    // Properties compare equal including both passwords, which the file does not hold, so the
    // passwords come back from the secret store.
    const ReportContent loaded = reportfile::Load(path(u"report.hvk"_s), {});
    EXPECT_EQ(loaded.Title, report.Title);
    EXPECT_EQ(loaded.Properties, report.Properties);
    EXPECT_EQ(loaded.Items, report.Items);
}

TEST_F(ReportFileTest, TheFileHoldsTheAttributesInTheirOrderAndNoPassword) {
    reportfile::Save(path(u"report.hvk"_s), everyValueSet());

    const auto elements = elementsIn(path(u"report.hvk"_s));
    // The root plus one ResultItem per row of everyValueSet: 1 + 3 = 4, and no other elements.
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_EQ(elements[0].first, u"CorvaneReport"_s);
    // The root's attributes in written order. Both password attributes are present but empty,
    // SMTPPort is decimal text, and Version is major.minor from the build macros.
    const Attributes expectedRoot{
        {u"Version"_s, u"%1.%2"_s.arg(CORVANE_VERSION_MAJOR).arg(CORVANE_VERSION_MINOR)},
        {u"Title"_s, u"Results Displayed: 3  Data Collected at: 12/13/26 2:05 AM"_s},
        {u"LinkbackURL"_s, u"http://www.mine.example/links.html?a=1&b=\"2\""_s},
        {u"SMTPPort"_s, u"2525"_s},
        {u"SMTPServer"_s, u"smtp.mine.example"_s},
        {u"SMTPUser"_s, u"zoe"_s},
        {u"SMTPPassword"_s, {}},
        {u"EmailFromName"_s, u"Zoë <Partner> & Co"_s},
        {u"EmailFromAddress"_s, u"zoe@mine.example"_s},
        {u"EmailTemplateFile"_s, u"/home/zoe/.local/share/Corvane/Emails/first.txt"_s},
        {u"LinksPerPage"_s, u"25"_s},
        {u"OutputPrefix"_s, u"links"_s},
        {u"OutputExtension"_s, u".html"_s},
        {u"OutputFolder"_s, u"/home/zoe/site/"_s},
        {u"LinkPageTemplate"_s, u"/home/zoe/template.htm"_s},
        {u"FTPServer"_s, u"ftp.mine.example"_s},
        {u"FTPPort"_s, u"21"_s},
        {u"FTPUser"_s, u"zoe-ftp"_s},
        {u"FTPPW"_s, {}},
        {u"FTPFolder"_s, u"/public_html/links"_s},
    };
    EXPECT_EQ(elements[0].second, expectedRoot);
    const Attributes expectedFirstRow{
        {u"Status"_s, u"Linked"_s},
        {u"URL"_s, u"http://www.a.example/?q=1&r=2"_s},
        {u"PR"_s, u"6"_s},
        {u"GoogleResult"_s, u"3"_s},
        {u"Keyword"_s, u"Links to: www.rival.example"_s},
        {u"LinksIn"_s, u"1,200"_s},
        {u"LinksOut"_s, u"No Data"_s},
        {u"Score"_s, u"88"_s},
        {u"LinkedOn"_s, u"http://www.a.example/partners.html"_s},
    };
    EXPECT_EQ(elements[1].first, u"ResultItem"_s);
    EXPECT_EQ(elements[1].second, expectedFirstRow);

    // The passwords must appear nowhere in the bytes and must instead be readable from the secret
    // store, under keys built from server and user.
    const QByteArray bytes = readBytes(u"report.hvk"_s);
    EXPECT_FALSE(bytes.contains("mail-secret"));
    EXPECT_FALSE(bytes.contains("ftp-secret"));
    EXPECT_EQ(secretstore::Read(reportfile::SMTPPasswordKey(u"smtp.mine.example"_s, u"zoe"_s)),
              u"mail-secret"_s);
    EXPECT_EQ(secretstore::Read(reportfile::FTPPasswordKey(u"ftp.mine.example"_s, u"zoe-ftp"_s)),
              u"ftp-secret"_s);
}

TEST_F(ReportFileTest, ASaveSaysWhetherTheSecretStoreTookThePasswords) {
    ReportContent report;
    report.Properties.SMTPPassword = u"mail-secret"_s;
    // With a store that accepts the password, passwordsKept is true.
    EXPECT_TRUE(reportfile::Save(path(u"kept.hvk"_s), report).passwordsKept);

    // The secrets file may be read by others: the store refuses it, the file is saved.
    const QString secrets = secretstore::FilePath();
    ASSERT_TRUE(QFile::setPermissions(secrets, QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ReadGroup | QFile::ReadOther));
    report.Items.push_back(
        {{}, u"http://www.a.example/"_s, u"4"_s, u"1"_s, u"k"_s, u"2"_s, u"No Data"_s, u"9"_s, {}});
    EXPECT_FALSE(reportfile::Save(path(u"refused.hvk"_s), report).passwordsKept);
    EXPECT_EQ(reportfile::Load(path(u"refused.hvk"_s), {}).Items.size(), 1u);
    EXPECT_FALSE(readBytes(u"refused.hvk"_s).contains("mail-secret"));
    // Owner-only permissions are put back so later tests can use the store again.
    ASSERT_TRUE(QFile::setPermissions(secrets, QFile::ReadOwner | QFile::WriteOwner));
}

// Save writes the default server, user, sender name and address in place of empty ones, but still
// writes no password.
TEST_F(ReportFileTest, EmptyMailSettingsAreSavedAndLoadedAsTheDefaults) {
    ReportContent report;
    report.Properties.SMTPPort = 25;
    reportfile::Save(path(u"empty.hvk"_s), report);

    const Attributes root = elementsIn(path(u"empty.hvk"_s)).at(0).second;
    // Returns (absent) for a missing attribute, which tells absence apart from an empty value.
    auto valueOf = [&root](const QString& name) {
        for (const auto& [key, value] : root)
            if (key == name)
                return value;
        return u"(absent)"_s;
    };
    EXPECT_EQ(valueOf(u"SMTPServer"_s), u"mail.default.example"_s);
    EXPECT_EQ(valueOf(u"SMTPUser"_s), u"default-user"_s);
    EXPECT_EQ(valueOf(u"SMTPPassword"_s), QString());
    EXPECT_EQ(valueOf(u"EmailFromName"_s), u"Default Sender"_s);
    EXPECT_EQ(valueOf(u"EmailFromAddress"_s), u"sender@default.example"_s);

    // A file written by hand with no mail settings at all.
    writeBytes(u"bare.hvk"_s, R"(<CorvaneReport Title="t"/>)");
    // Load fills the same defaults for empty attributes and for a file with none, and the default
    // password comes with them. FTP has no default password, so FTPPW stays empty.
    for (const QString& name : {u"empty.hvk"_s, u"bare.hvk"_s}) {
        const ReportProperties p = reportfile::Load(path(name), {}).Properties;
        EXPECT_EQ(p.SMTPServer, u"mail.default.example"_s) << name.toStdString();
        EXPECT_EQ(p.SMTPUser, u"default-user"_s);
        EXPECT_EQ(p.SMTPPassword, u"default-secret"_s);
        EXPECT_EQ(p.EmailFromName, u"Default Sender"_s);
        EXPECT_EQ(p.EmailFromAddress, u"sender@default.example"_s);
        EXPECT_EQ(p.FTPPW, QString());
    }
}

TEST_F(ReportFileTest, ThePortIsReadWhenItIsANumberAndZeroBecomesTheDefault) {
    // Each case gives the attribute text, the previous port passed to Load and the expected port.
    // 2525 is read as is. 0 becomes 587, the DefaultSMTPPort from SetUp, even after 2525. With no
    // attribute, a previous 2526 is kept and a previous 0 gives 587. abc keeps the previous port,
    // or gives 587 when that is 0. ' 26 ' is trimmed to 26 and 25.5 rounds to 26. An empty value
    // and one too large for qint32 give 587.
    const struct {
        const char* attribute; // null: no attribute
        qint32 previous;
        qint32 loaded;
    } cases[] = {
        {"2525", 0, 2525},   {"0", 2525, 587},        {nullptr, 0, 587}, {nullptr, 2526, 2526},
        {"abc", 2526, 2526}, {"abc", 0, 587},         {" 26 ", 0, 26},   {"25.5", 0, 26},
        {"", 0, 587},        {"99999999999", 0, 587},
    };
    for (const auto& c : cases) {
        // The attribute is left out entirely when the case holds a null pointer.
        const QByteArray port =
            c.attribute ? QByteArray(" SMTPPort=\"") + c.attribute + "\"" : QByteArray();
        writeBytes(u"port.hvk"_s, "<CorvaneReport" + port + "/>");
        ReportProperties previous;
        previous.SMTPPort = c.previous;
        EXPECT_EQ(reportfile::Load(path(u"port.hvk"_s), previous).Properties.SMTPPort, c.loaded)
            << (c.attribute ? c.attribute : "(none)") << " after " << c.previous;
    }
}

// Only ResultItem elements directly under the root are rows. The one nested in Note, the
// lower-case resultitem, the comment, the Extra attribute and the element text are all ignored.
// Attributes a row lacks load as empty strings, like the explicit empty LinkedOn.
TEST_F(ReportFileTest, OnlyResultItemChildrenAreRowsAndMissingValuesAreEmpty) {
    writeBytes(u"mixed.hvk"_s, R"(<?xml version="1.0" encoding="UTF-8"?>
<CorvaneReport Title="mixed">
  <Note text="not a row"><ResultItem URL="http://nested.example/"/></Note>
  <ResultItem URL="http://www.first.example/" PR="5" LinkedOn=""/>
  <resultitem URL="http://lower.example/"/>
  <!-- a comment -->
  <ResultItem Status="Contacted" URL="http://www.second.example/" Extra="ignored">text</ResultItem>
</CorvaneReport>)");
    const ReportContent loaded = reportfile::Load(path(u"mixed.hvk"_s), {});
    EXPECT_EQ(loaded.Title, u"mixed"_s);
    const std::vector<ReportItem> expected{
        {{}, u"http://www.first.example/"_s, u"5"_s, {}, {}, {}, {}, {}, {}},
        {u"Contacted"_s, u"http://www.second.example/"_s, {}, {}, {}, {}, {}, {}, {}},
    };
    EXPECT_EQ(loaded.Items, expected);
}

// A file whose passwords sit in its own attributes loads with those values.
TEST_F(ReportFileTest, APasswordFoundInTheFileIsTakenFromThere) {
    writeBytes(u"old.hvk"_s, R"(<CorvaneReport SMTPServer="smtp.old.example" SMTPUser="u"
        SMTPPassword="in-file" FTPServer="ftp.old.example" FTPUser="f" FTPPW="ftp-in-file"/>)");
    const ReportProperties p = reportfile::Load(path(u"old.hvk"_s), {}).Properties;
    EXPECT_EQ(p.SMTPPassword, u"in-file"_s);
    EXPECT_EQ(p.FTPPW, u"ftp-in-file"_s);

    // Saved again, the passwords leave the file for the secret store.
    reportfile::Save(path(u"old.hvk"_s), {{}, p, {}});
    EXPECT_FALSE(readBytes(u"old.hvk"_s).contains("in-file"));
    const ReportProperties again = reportfile::Load(path(u"old.hvk"_s), {}).Properties;
    EXPECT_EQ(again.SMTPPassword, u"in-file"_s);
    EXPECT_EQ(again.FTPPW, u"ftp-in-file"_s);
}

// A report from someone else naming their own mail server or user loads without the
// user's default password, and a save stores no password under that account.
TEST_F(ReportFileTest, TheDefaultMailPasswordGoesWithTheDefaultAccountOnly) {
    // The default password is given only when both server and user equal the defaults from SetUp;
    // a stranger in either gives an empty password. Saving the same account with no password must
    // leave the default password readable under the default account's key, and nothing under the
    // others.
    const struct {
        const char* server;
        const char* user;
        const char* password; // the one the report gets
    } cases[] = {
        {"mail.default.example", "default-user", "default-secret"},
        {"smtp.stranger.example", "default-user", ""},
        {"mail.default.example", "stranger", ""},
        {"smtp.stranger.example", "stranger", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.server) + " " + c.user);
        writeBytes(u"other.hvk"_s, QByteArray("<CorvaneReport SMTPServer=\"") + c.server +
                                       "\" SMTPUser=\"" + c.user + "\"/>");
        const ReportProperties p = reportfile::Load(path(u"other.hvk"_s), {}).Properties;
        EXPECT_EQ(p.SMTPPassword, QString::fromUtf8(c.password));

        ReportProperties saved;
        saved.SMTPServer = QString::fromUtf8(c.server);
        saved.SMTPUser = QString::fromUtf8(c.user);
        reportfile::Save(path(u"saved.hvk"_s), {{}, saved, {}});
        EXPECT_EQ(secretstore::Read(reportfile::SMTPPasswordKey(saved.SMTPServer, saved.SMTPUser))
                      .value_or(QString()),
                  QString::fromUtf8(c.password));
    }
}

// A value with characters that XML cannot carry (a result address from the web may hold
// one) is saved with U+FFFD in their place, and the save says how many; the rest of the
// report is intact.
TEST_F(ReportFileTest, CharactersXmlCannotCarryAreSavedAsReplacementCharacters) {
    const QChar lone = QChar(0xD800);
    const QString hostile = u"http://a.example/\u0001x\u001Fy"_s + QChar(0xFFFE) + QChar(0xFFFF) +
                            lone + u"\tz"_s + QString::fromUcs4(U"\U0001F600");
    ReportContent report;
    report.Title = u"title\u0002"_s;
    report.Items.push_back({{}, hostile, u"4"_s, u"1"_s, u"k"_s, u"2"_s, u"No Data"_s, u"9"_s, {}});
    const reportfile::SaveOutcome outcome = reportfile::Save(path(u"odd.hvk"_s), report);
    EXPECT_EQ(outcome.charactersReplaced, 6);

    const ReportContent loaded = reportfile::Load(path(u"odd.hvk"_s), {});
    const QString r = QString(QChar::ReplacementCharacter);
    EXPECT_EQ(loaded.Title, u"title"_s + r);
    ASSERT_EQ(loaded.Items.size(), 1u);
    EXPECT_EQ(loaded.Items[0].URL, u"http://a.example/"_s + r + u"x"_s + r + u"y"_s + r + r + r +
                                       u"\tz"_s + QString::fromUcs4(U"\U0001F600"));
    EXPECT_EQ(loaded.Items[0].Score, u"9"_s);
}

// A file cut off with open elements, plain text, and a file that does not exist all throw
// XmlFileError with the full path in the description.
TEST_F(ReportFileTest, AFileThatIsNoReportFailsWithWhereAndWhy) {
    writeBytes(u"broken.hvk"_s, "<CorvaneReport Title=\"x\">\n<ResultItem URL=\"a\">\n");
    writeBytes(u"text.hvk"_s, "just some text");
    for (const QString& name : {u"broken.hvk"_s, u"text.hvk"_s, u"missing.hvk"_s}) {
        try {
            reportfile::Load(path(name), {});
            ADD_FAILURE() << name.toStdString() << " loaded";
        } catch (const XmlFileError& error) {
            EXPECT_TRUE(error.Description().contains(path(name))) << error.what();
        }
    }
}

// One path lies under a missing folder, the other under a regular file used as a folder. After
// both fail, the folder holds only that file, so no temporary file, partial file or new folder
// remains.
TEST_F(ReportFileTest, ASaveThatCannotWriteFailsAndLeavesNothingBehind) {
    writeBytes(u"a file"_s, "not a folder");
    for (const QString& name : {u"no folder/report.hvk"_s, u"a file/report.hvk"_s}) {
        try {
            reportfile::Save(path(name), everyValueSet());
            ADD_FAILURE() << name.toStdString() << " saved";
        } catch (const XmlFileError& error) {
            EXPECT_TRUE(error.Description().contains(path(name))) << error.what();
        }
    }
    EXPECT_EQ(
        QDir(folder_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList{u"a file"_s});
}

// A 100000-row save is timed first, at least 10 ms, so the sleeps below are never zero. Child
// processes then save the big report over report.hvk and are killed at 20, 50 and 80 percent of
// that time.
TEST_F(ReportFileTest, ASaveKilledHalfwayLeavesTheOldFile) {
    reportfile::Save(path(u"report.hvk"_s), everyValueSet());
    const QByteArray before = readBytes(u"report.hvk"_s);
    ReportContent big = everyValueSet();
    big.Items.assign(100000, big.Items.front());
    QElapsedTimer clock;
    clock.start();
    reportfile::Save(path(u"timing.hvk"_s), big);
    const qint64 saveMs = std::max<qint64>(clock.elapsed(), 10);

    // A process saving the big report is killed at several points of its save.
    int killedDuringSave = 0;
    for (const double share : {0.2, 0.5, 0.8}) {
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            reportfile::Save(path(u"report.hvk"_s), big);
            // _exit ends the child at once, so it does not run the rest of the test program or
            // remove the shared temporary folder in its destructors.
            _exit(0);
        }
        QThread::msleep(unsigned(double(saveMs) * share));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // Counted only when SIGKILL, not _exit, ended the child, meaning the save was still
        // running.
        if (WIFSIGNALED(status))
            ++killedDuringSave;
        // The old report, or the whole new one when the save was through before the kill.
        if (readBytes(u"report.hvk"_s) != before) {
            EXPECT_EQ(reportfile::Load(path(u"report.hvk"_s), {}).Items.size(), big.Items.size())
                << "killed at " << share;
            // Putting the small report back keeps before valid for the next round's comparison.
            reportfile::Save(path(u"report.hvk"_s), everyValueSet());
        }
    }
    // At least one kill must land during a save; otherwise the loop never tested a save cut off
    // halfway.
    EXPECT_GT(killedDuringSave, 0);
}

} // namespace
