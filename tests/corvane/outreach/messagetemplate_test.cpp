// Template files: reading every shape of file, writing, the listing of the template
// folder, the sample templates, and filling in the variables.
#include "corvane/outreach/messagetemplate.h"
#include "corvane/outreach/templatefill.h"
#include "corvane/report/reportproperties.h"
#include "outreachtest.h"
#include "qtprinters.h"

#include <gtest/gtest.h>
#include <QLocale>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each case gives the file bytes and the expected subject and body. A blank second line keeps a
// leading CRLF in the body. Files with only a subject, with or without a line end, give an empty
// body. Bare LF lines are read back as CRLF. UTF-8 is decoded. The trailing line end is dropped.
// Variables are left unfilled on read.
TEST(MessageTemplate, ReadsSubjectAndBodyFromEveryShapeOfFile) {
    QTemporaryDir folder;
    struct Case {
        QByteArray bytes;
        QString subject;
        QString body;
    };
    const Case cases[] = {
        {"Hello\r\nline one\r\nline two\r\n", u"Hello"_s, u"line one\r\nline two"_s},
        {"Hello\r\n\r\nafter a blank line", u"Hello"_s, u"\r\nafter a blank line"_s},
        {"Only a subject", u"Only a subject"_s, {}},
        {"Only a subject\r\n", u"Only a subject"_s, {}},
        {"", {}, {}},
        {"Written on Linux\nline one\nline two\n", u"Written on Linux"_s,
         u"line one\r\nline two"_s},
        {"Gr\xc3\xbc\xc3\x9f"
         "e\r\nK\xc3\xb6ln",
         u"Grüße"_s, u"Köln"_s},
        {"<<PROSPECTURL>> here\r\nto <<MYURL>>", u"<<PROSPECTURL>> here"_s, u"to <<MYURL>>"_s},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own file, t1.txt to t8.txt, so no read can see an earlier case's
        // bytes.
        const QString path = WriteFile(folder.filePath(u"t%1.txt"_s.arg(++n)), c.bytes);
        const MessageTemplate read = MessageTemplate::Read(path);
        EXPECT_EQ(read.Subject, c.subject) << c.bytes.toStdString();
        EXPECT_EQ(read.Body, c.body) << c.bytes.toStdString();
    }
    // A file that does not exist reads as an empty template rather than failing.
    const MessageTemplate missing = MessageTemplate::Read(folder.filePath(u"missing.txt"_s));
    EXPECT_TRUE(missing.Subject.isEmpty() && missing.Body.isEmpty());
}

// Write returns an empty string on success and error text otherwise. LF in the body is written as
// CRLF, and a final CRLF ends the last line.
TEST(MessageTemplate, WritesCrLfLinesWholeAndReadsThemBack) {
    QTemporaryDir folder;
    const QString path = folder.filePath(u"t.txt"_s);
    const MessageTemplate written{u"Subject S"_s, u"first line\nsecond line"_s};
    EXPECT_EQ(written.Write(path), QString());
    EXPECT_EQ(ReadFile(path), QByteArray("Subject S\r\nfirst line\r\nsecond line\r\n"));
    const MessageTemplate read = MessageTemplate::Read(path);
    EXPECT_EQ(read.Subject, u"Subject S"_s);
    EXPECT_EQ(read.Body, u"first line\r\nsecond line"_s);

    // Overwriting replaces the whole file.
    EXPECT_EQ((MessageTemplate{u"New"_s, u"b"_s}.Write(path)), QString());
    EXPECT_EQ(ReadFile(path), QByteArray("New\r\nb\r\n"));

    const QString nowhere = folder.filePath(u"no such folder/t.txt"_s);
    // Write does not create missing folders, and on failure leaves no file behind.
    EXPECT_FALSE(written.Write(nowhere).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

// Only .txt files are listed, in any letter case and including dot-names, so five of the six are
// expected. The top folder's files come first in no fixed order, hence the sort. Subfolders
// follow, sub before sub/deeper.
TEST(TemplateFiles, ListsTheFolderFirstThenEachSubfolderWithWholeNames) {
    EmptyTemplateFolder();
    const QString base = TemplateFolder();
    WriteFile(base + u"/sub/deeper/d.txt"_s, "d\r\n");
    WriteFile(base + u"/sub/c.txt"_s, "c\r\n");
    WriteFile(base + u"/a?b.txt"_s, "a\r\n");
    WriteFile(base + u"/UPPER.TXT"_s, "u\r\n");
    WriteFile(base + u"/notes.doc"_s, "n\r\n");
    WriteFile(base + u"/.hidden.txt"_s, "h\r\n");

    const QStringList files = TemplateFiles();
    ASSERT_EQ(files.size(), 5) << files.join(u'|').toStdString();
    QStringList top = files.mid(0, 3);
    top.sort();
    EXPECT_EQ(
        top, (QStringList{base + u"/.hidden.txt"_s, base + u"/UPPER.TXT"_s, base + u"/a?b.txt"_s}));
    EXPECT_EQ(files.mid(3), (QStringList{base + u"/sub/c.txt"_s, base + u"/sub/deeper/d.txt"_s}));
}

TEST(SampleTemplates, AreCopiedOnlyIntoAnEmptyFolderAndAreTemplates) {
    EmptyTemplateFolder();
    // SAMPLE_TEMPLATES is the build-time path of the sample folder, which yields two templates.
    InstallSampleTemplates(QStringLiteral(SAMPLE_TEMPLATES));
    const QStringList installed = TemplateFiles();
    ASSERT_EQ(installed.size(), 2);
    for (const QString& path : installed) {
        const MessageTemplate sample = MessageTemplate::Read(path);
        EXPECT_FALSE(sample.Subject.trimmed().isEmpty()) << path.toStdString();
        EXPECT_TRUE(sample.Body.contains(u"<<PROSPECTURL>>"_s)) << path.toStdString();
        EXPECT_TRUE(sample.Body.contains(u"<<FROMEMAILNAME>>"_s)) << path.toStdString();
    }

    // A user's own folder is left as it is, even after the samples were deleted from it.
    EmptyTemplateFolder();
    WriteFile(TemplateFolder() + u"/mine.txt"_s, "Mine\r\nbody\r\n");
    InstallSampleTemplates(QStringLiteral(SAMPLE_TEMPLATES));
    EXPECT_EQ(TemplateFiles(), QStringList{TemplateFolder() + u"/mine.txt"_s});
}

// The values follow the field order of TemplateValues: date, time, date and time, sender address,
// sender name, own URL, prospect e-mail, prospect URL, keyword and prospect site. Each is
// distinct, so a wrong mapping shows.
TemplateValues Values() {
    return {u"12/13/26"_s,
            u"9:05:07 AM"_s,
            u"12/13/26 9:05:07 AM"_s,
            u"me@mine.example"_s,
            u"Ann Smith"_s,
            u"http://www.mine.example/"_s,
            u"you@them.example"_s,
            u"http://www.them.example/"_s,
            u"blue widgets"_s,
            u"www.them.example"_s};
}

// Variables match only in upper case and with both closing brackets. Every repeat is replaced.
// TemplateVariables lists exactly the ten used here.
TEST(FillTemplate, ReplacesEachVariableExactlyInOrder) {
    const std::pair<QString, QString> cases[] = {
        {u"<<CURRENTDATE>>"_s, u"12/13/26"_s},
        {u"<<CURRENTTIME>>"_s, u"9:05:07 AM"_s},
        {u"<<DATETIME>>"_s, u"12/13/26 9:05:07 AM"_s},
        {u"<<FROMEMAILADDRESS>>"_s, u"me@mine.example"_s},
        {u"<<FROMEMAILNAME>>"_s, u"Ann Smith"_s},
        {u"<<MYURL>>"_s, u"http://www.mine.example/"_s},
        {u"<<PROSPECTEMAIL>>"_s, u"you@them.example"_s},
        {u"<<PROSPECTURL>>"_s, u"http://www.them.example/"_s},
        {u"<<KEYWORD>>"_s, u"blue widgets"_s},
        {u"<<PROSPECTSITE>>"_s, u"www.them.example"_s},
        {u"a <<MYURL>> b <<MYURL>>"_s, u"a http://www.mine.example/ b http://www.mine.example/"_s},
        {u"<<myurl>> <<MyUrl>> <<MYURL>"_s, u"<<myurl>> <<MyUrl>> <<MYURL>"_s},
        {u"no variables"_s, u"no variables"_s},
    };
    for (const auto& [text, filled] : cases)
        EXPECT_EQ(FillTemplate(text, Values()), filled) << text.toStdString();
    EXPECT_EQ(TemplateVariables().size(), 10);
}

// Each variable is replaced across the whole text in a fixed order. A value inserted early can
// hold a variable that is handled later. Here <<MYURL>> in the name is filled, but <<CURRENTDATE>>
// was already done.
TEST(FillTemplate, AValueHoldingALaterVariableIsReplacedAgainAndAnEmptyValueRemoves) {
    TemplateValues values = Values();
    values.FromEmailName = u"<<MYURL>> and <<CURRENTDATE>>"_s;
    // "<<MYURL>>" comes after the name and is replaced; "<<CURRENTDATE>>" came before.
    EXPECT_EQ(FillTemplate(u"From <<FROMEMAILNAME>>"_s, values),
              u"From http://www.mine.example/ and <<CURRENTDATE>>"_s);
    values.MyURL.clear();
    EXPECT_EQ(FillTemplate(u"[<<MYURL>>]"_s, values), u"[]"_s);
}

// Date and time follow the system locale's short date and long time formats. Keyword drops the
// "Links to: " prefix of a link search but passes other text unchanged. ProspectSite is the host
// part of the prospect URL.
TEST(TemplateValues, TakeTheReportTheProspectAndTheSystemsFormats) {
    ReportProperties report;
    report.EmailFromAddress = u"me@mine.example"_s;
    report.EmailFromName = u"Ann"_s;
    report.LinkBackURL = u"http://www.mine.example/"_s;
    const QDateTime now(QDate(2026, 12, 13), QTime(9, 5, 7));
    const TemplateValues values = TemplateValues::At(now, report, u"you@them.example"_s,
                                                     u"http://www.them.example/a/page.html"_s,
                                                     u"Links to: www.mine.example"_s);
    const QLocale locale = QLocale::system();
    EXPECT_EQ(values.CurrentDate, locale.toString(now.date(), QLocale::ShortFormat));
    EXPECT_EQ(values.CurrentTime, locale.toString(now.time(), QLocale::LongFormat));
    EXPECT_EQ(values.DateTime, values.CurrentDate + u' ' + values.CurrentTime);
    EXPECT_EQ(values.FromEmailAddress, report.EmailFromAddress);
    EXPECT_EQ(values.FromEmailName, report.EmailFromName);
    EXPECT_EQ(values.MyURL, report.LinkBackURL);
    EXPECT_EQ(values.ProspectEmail, u"you@them.example"_s);
    EXPECT_EQ(values.ProspectURL, u"http://www.them.example/a/page.html"_s);
    EXPECT_EQ(values.Keyword, u"www.mine.example"_s) << "the link search's marker goes";
    EXPECT_EQ(values.ProspectSite, u"www.them.example"_s);
    EXPECT_EQ(TemplateValues::At(now, report, {}, {}, u"blue widgets"_s).Keyword,
              u"blue widgets"_s);
}

} // namespace
