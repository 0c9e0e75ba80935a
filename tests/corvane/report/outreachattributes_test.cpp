// A row's outreach history in the report file: written as attributes of its row only when
// there is one, so that a report without outreach is the file it always was; read back
// whole, whatever a Message-ID holds; read value by value from a file with bad values.
#include "corvane/report/reportfile.h"
#include "qtprinters.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QXmlStreamReader>

using namespace Qt::Literals::StringLiterals;

namespace {

// A UTC time on a day of the month; msec lets a case carry milliseconds into the written text.
QDateTime utc(int day, int hour, int minute, int msec = 0) {
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute, 0, msec), QTimeZone::utc());
}

ReportItem row(const QString& url) {
    // Status and LinkedOn are empty, and there is no outreach or history, so a row writes only its
    // own cells until a test adds to it.
    return {{}, url, u"3"_s, u"1"_s, u"partners"_s, u"10"_s, u"No Data"_s, u"300"_s, {}};
}

class OutreachInFile : public testing::Test {
protected:
    QString path(const QString& name) const { return QDir(folder_.path()).filePath(name); }
    void write(const QString& name, const QByteArray& bytes) const {
        QFile file(path(name));
        // An ASSERT inside a void helper returns only from the helper; the test goes on and then
        // fails where it compares.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray read(const QString& name) const {
        QFile file(path(name));
        // Gives empty bytes when the file cannot be opened, so a missing file fails the byte
        // comparison.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The attributes of the file's "ResultItem" elements that are not the row's own cells.
    std::vector<QMap<QString, QString>> outreachAttributes(const QString& name) const {
        // The row's own nine cells. Anything else on a row is outreach or link history, so row d's
        // LastChecked shows up here as well.
        static const QStringList kOwn = {u"Status"_s,       u"URL"_s,     u"PR"_s,
                                         u"GoogleResult"_s, u"Keyword"_s, u"LinksIn"_s,
                                         u"LinksOut"_s,     u"Score"_s,   u"LinkedOn"_s};
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QXmlStreamReader reader(&file);
        std::vector<QMap<QString, QString>> rows;
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement ||
                reader.name() != "ResultItem"_L1)
                continue;
            QMap<QString, QString>& attributes = rows.emplace_back();
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                if (!kOwn.contains(attribute.name().toString()))
                    attributes.insert(attribute.name().toString(), attribute.value().toString());
        }
        return rows;
    }

    QTemporaryDir folder_;
};

TEST_F(OutreachInFile, IsWrittenAsAttributesOfItsRowAndReadBackWhole) {
    ReportContent report;
    report.Items = {row(u"http://a.example/"_s), row(u"http://b.example/"_s),
                    row(u"http://c.example/"_s), row(u"http://d.example/"_s)};
    // Message-IDs as a server or an old mailer may make them: quoted local parts with
    // spaces, the separators of the attribute, "%", control characters, letters outside
    // ASCII; a template name with spaces.
    report.Items[1].Outreach = {
        u"Info@B.example"_s,
        {{utc(1, 9, 30), u"first offer.txt"_s, u"<a1;b%20c@mail.example>"_s, 0},
         {utc(8, 9, 30, 250), u"follow;up%.txt"_s,
          u"<\"odd \\\"id\\\"\tx\r\n\x01\x7f\"@[127.0.0.1]>"_s, 1},
         {utc(15, 0, 0), u"Nachfaß.txt"_s, u"<zweite@bücher.example>"_s, 2}},
        QDate(2026, 12, 16),
        u"550 5.1.1 <info@b.example>: user unknown\nRemote host said: & \"no\""_s};
    // Row c has only a contact address and row d only a reply day plus a link check, to show that
    // each part is written alone and that history attributes sit beside outreach ones.
    report.Items[2].Outreach.ContactEmail = u"owner@c.example"_s;
    report.Items[3].Outreach.RepliedOn = QDate(2026, 12, 2);
    report.Items[3].History.LastChecked = QDate(2026, 12, 3);
    // Every ASCII character, NUL and the controls included, in a template and a Message-ID.
    QString ascii;
    // All 128 ASCII code points, NUL first.
    for (char16_t c = 0; c < 0x80; ++c)
        ascii += QChar(c);
    report.Items.push_back(row(u"http://e.example/"_s));
    // The whole ASCII set serves as the template name and inside the Message-ID, which the load
    // below must give back unchanged.
    report.Items[4].Outreach.Sent = {{utc(2, 0, 0), ascii, u'<' + ascii + u'>', 7}};
    reportfile::Save(path(u"r.hvk"_s), report);

    const auto rows = outreachAttributes(u"r.hvk"_s);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_TRUE(rows[0].isEmpty()) << "no outreach, nothing more";
    EXPECT_EQ(rows[1].value(u"ContactEmail"_s), u"Info@B.example"_s);
    // Each mail is written as time;number;template;Message-ID, with mails separated by spaces. To
    // keep those separators, ";", "%", spaces and control characters inside a field are escaped
    // ("%3B", "%25", "%20", "%09", "%0D%0A"). Quotes, backslashes and letters outside ASCII stay
    // as they are. Times are ISO in UTC with "Z", and milliseconds appear only when they are
    // nonzero.
    EXPECT_EQ(rows[1].value(u"MailsSent"_s),
              u"2026-12-01T09:30:00Z;0;first%20offer.txt;<a1%3Bb%2520c@mail.example> "
              u"2026-12-08T09:30:00.250Z;1;follow%3Bup%25.txt;"
              u"<\"odd%20\\\"id\\\"%09x%0D%0A%01%7F\"@[127.0.0.1]> "
              u"2026-12-15T00:00:00Z;2;Nachfaß.txt;<zweite@bücher.example>"_s);
    EXPECT_EQ(rows[1].value(u"RepliedOn"_s), u"2026-12-16"_s);
    // The bounce reason is stored as it is, newline, "&" and quotes included; escaping it for XML
    // is the writer's job.
    EXPECT_EQ(rows[1].value(u"BounceReason"_s), report.Items[1].Outreach.BounceReason);
    EXPECT_EQ(rows[2].keys(), QStringList{u"ContactEmail"_s}) << "only what the history holds";
    // Keys come back sorted: LastChecked is from the link history, RepliedOn from the outreach.
    EXPECT_EQ(rows[3].keys(), (QStringList{u"LastChecked"_s, u"RepliedOn"_s}));

    // Every row must load as it was saved, the all-ASCII Message-ID included.
    EXPECT_EQ(reportfile::Load(path(u"r.hvk"_s), {}).Items, report.Items);
}

TEST_F(OutreachInFile, AReportWithoutOutreachIsTheSameFileAsBefore) {
    // A report as this program wrote it before rows had any outreach, rows with and
    // without a link history; saved again, not a byte changes.
    const QByteArray before =
        u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        u"<CorvaneReport Version=\"%1.%2\" Title=\"Results Displayed: 2\" "
        u"LinkbackURL=\"http://www.mine.example/\" SMTPPort=\"25\" SMTPServer=\"smtp.example\" "
        u"SMTPUser=\"zoe\" SMTPPassword=\"\" EmailFromName=\"Zoe\" "
        u"EmailFromAddress=\"zoe@mine.example\" EmailTemplateFile=\"\" LinksPerPage=\"\" "
        u"OutputPrefix=\"\" OutputExtension=\"\" OutputFolder=\"\" LinkPageTemplate=\"\" "
        u"FTPServer=\"\" FTPPort=\"\" FTPUser=\"\" FTPPW=\"\" FTPFolder=\"\">\n"
        u"    <ResultItem Status=\"Linked\" URL=\"http://a.example/\" PR=\"3\" "
        u"GoogleResult=\"1\" Keyword=\"k\" LinksIn=\"10\" LinksOut=\"No Data\" Score=\"300\" "
        u"LinkedOn=\"http://a.example/l.html\" LastChecked=\"2026-12-09\" "
        u"LastCheckOutcome=\"Linked\"/>\n"
        u"    <ResultItem Status=\"\" URL=\"http://b.example/\" PR=\"2\" GoogleResult=\"4\" "
        u"Keyword=\"k\" LinksIn=\"1\" LinksOut=\"0\" Score=\"20\" LinkedOn=\"\"/>\n"
        u"</CorvaneReport>\n"_s.arg(CORVANE_VERSION_MAJOR)
            .arg(CORVANE_VERSION_MINOR)
            .toUtf8();
    // The Version attribute is built from the version macros, so the expected bytes match what
    // Save writes now.
    write(u"before.hvk"_s, before);
    const ReportContent loaded = reportfile::Load(path(u"before.hvk"_s), {});
    reportfile::Save(path(u"again.hvk"_s), loaded);
    // Comparing the bytes whole also checks attribute order, indentation and the final newline.
    EXPECT_EQ(read(u"again.hvk"_s), before);
}

TEST_F(OutreachInFile, ABadValueIsLeftOutOnItsOwn) {
    struct Case {
        const char* name;
        QString attributes; // of a row with a good contact address
        OutreachHistory expected;
    };
    // The good mail is spelled with "&lt;" and "&gt;" as it appears inside an attribute; the
    // reader unescapes the Message-ID to "<a@b>".
    const QString good = u"2026-12-01T09:30:00Z;0;t.txt;&lt;a@b&gt;"_s;
    const SentMail goodMail{utc(1, 9, 30), u"t.txt"_s, u"<a@b>"_s, 0};
    // In "bad mails among good ones", each token between the two good mails is dropped on its own:
    // a time that is a word, a negative number, a number that is a word, only three fields, five
    // fields, an escape cut short, one that is not hex, and the last two escapes. Only the two
    // good mails remain. Spaces alone give no mail, and empty template and Message-ID fields are
    // kept as empty values.
    const Case cases[] = {
        {"a day that is none", u"RepliedOn=\"2026-13-45\""_s, {}},
        {"bad mails among good ones",
         u"MailsSent=\"%1 yesterday;0;t.txt;&lt;c@d&gt; 2026-12-02T10:00:00Z;-1;t.txt;&lt;c@d&gt; "
         u"2026-12-02T10:00:00Z;one;t;i 2026-12-02T10:00:00Z;0;t.txt "
         u"2026-12-02T10:00:00Z;0;t;i;extra 2026-12-02T10:00:00Z;0;t%2;i "
         u"2026-12-02T10:00:00Z;0;t;%zz 2026-12-02T10:00:00Z;0;t;%C3%A9 "
         u"2026-12-02T10:00:00Z;0;t;%+1 %1\""_s.arg(good),
         {.Sent = {goodMail, goodMail}}},
        {"nothing but spaces", u"MailsSent=\"   \""_s, {}},
        {"empty fields are values",
         u"MailsSent=\"2026-12-01T09:30:00Z;3;;\""_s,
         {.Sent = {{utc(1, 9, 30), {}, {}, 3}}}},
    };
    for (const Case& c : cases) {
        // Names the case in any failure inside the loop.
        SCOPED_TRACE(c.name);
        write(u"hand.hvk"_s, (u"<CorvaneReport><ResultItem URL=\"http://a.example/\" "
                              u"ContactEmail=\"x@a.example\" %1/></CorvaneReport>"_s)
                                 .arg(c.attributes)
                                 .toUtf8());
        const ReportContent loaded = reportfile::Load(path(u"hand.hvk"_s), {});
        ASSERT_EQ(loaded.Items.size(), 1u);
        OutreachHistory expected = c.expected;
        // Every case's row carries the same contact address, so it is added to each expected
        // history here.
        expected.ContactEmail = u"x@a.example"_s;
        EXPECT_EQ(loaded.Items[0].Outreach, expected);
    }
}

} // namespace
