// A row's link history in the report file: written as attributes of its row only when
// there is one, read back whole, and read value by value from a file with bad values.
#include "corvane/report/reportfile.h"
#include "qtprinters.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

using namespace Qt::Literals::StringLiterals;
using Outcome = LinkHistory::Outcome;

namespace {

// The nine attributes written for every row; any attribute beyond these comes from the row's link
// history.
const QStringList kRowAttributes = {u"Status"_s,       u"URL"_s,     u"PR"_s,
                                    u"GoogleResult"_s, u"Keyword"_s, u"LinksIn"_s,
                                    u"LinksOut"_s,     u"Score"_s,   u"LinkedOn"_s};

// LinkedOn is a page under the row's own address. History keeps its default, so only these cells
// are written unless a test sets one.
ReportItem row(const QString& url) {
    return {u"Linked"_s,  url,           u"3"_s,
            u"1"_s,       u"partners"_s, u"10"_s,
            u"No Data"_s, u"300"_s,      url + u"links.html (PR: 3)"_s};
}

// The attributes of each "ResultItem" in the file, by name.
std::vector<QMap<QString, QString>> rowAttributes(const QString& path) {
    QFile file(path);
    // EXPECT rather than ASSERT, because an ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&file);
    std::vector<QMap<QString, QString>> rows;
    // Every token is read, but only start tags named ResultItem make a row, so the root element
    // and anything else are skipped.
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != "ResultItem"_L1)
            continue;
        QMap<QString, QString>& attributes = rows.emplace_back();
        for (const QXmlStreamAttribute& attribute : reader.attributes())
            attributes.insert(attribute.name().toString(), attribute.value().toString());
    }
    return rows;
}

class LinkHistoryInFile : public testing::Test {
protected:
    QString path(const QString& name) const { return QDir(folder_.path()).filePath(name); }
    QTemporaryDir folder_;
};

TEST_F(LinkHistoryInFile, IsWrittenAsAttributesOfItsRowAndReadBackWhole) {
    ReportContent report;
    report.Properties.LinkBackURL = u"http://www.mine.example/"_s;
    report.Items = {row(u"http://a.example/"_s), row(u"http://b.example/"_s),
                    row(u"http://c.example/"_s)};
    // Row b gets a full history. Its reason holds "&" and quotes, which must survive XML escaping
    // on save and unescaping on load for the final comparison to hold.
    report.Items[1].History = {QDate(2026, 11, 2),
                               QDate(2026, 11, 30),
                               QDate(2026, 12, 8),
                               QDate(2026, 12, 9),
                               Outcome::NotChecked,
                               u"Connection refused & \"reset\""_s,
                               {{QDate(2026, 11, 2), true}, {QDate(2026, 12, 8), false}}};
    // Row c has only a check day and an outcome, with no days found or lost, so only those two
    // parts should be written.
    report.Items[2].History.LastChecked = QDate(2026, 12, 9);
    report.Items[2].History.LastOutcome = Outcome::NotLinked;
    reportfile::Save(path(u"r.hvk"_s), report);

    const auto rows = rowAttributes(path(u"r.hvk"_s));
    ASSERT_EQ(rows.size(), 3u);
    // QMap returns its keys sorted, so the expected names are sorted too before the comparison.
    QStringList rowOnly = kRowAttributes;
    rowOnly.sort();
    EXPECT_EQ(rows[0].keys(), rowOnly) << "no history, nothing more";
    // Days are written as ISO dates, the outcome by its name, and the changes as days followed by
    // "+" or "-", separated by spaces.
    const QMap<QString, QString> expected = {
        {u"LinkFirstSeen"_s, u"2026-11-02"_s},
        {u"LinkLastSeen"_s, u"2026-11-30"_s},
        {u"LinkLostOn"_s, u"2026-12-08"_s},
        {u"LastChecked"_s, u"2026-12-09"_s},
        {u"LastCheckOutcome"_s, u"NotChecked"_s},
        {u"LastCheckReason"_s, u"Connection refused & \"reset\""_s},
        {u"LinkChanges"_s, u"2026-11-02+ 2026-12-08-"_s},
    };
    for (const QString& name : expected.keys())
        EXPECT_EQ(rows[1].value(name), expected[name]) << name.toStdString();
    // Only LastChecked and LastCheckOutcome are added; the empty days, reason and changes are left
    // out rather than written blank.
    EXPECT_EQ(rows[2].size(), kRowAttributes.size() + 2) << "only what the history holds";

    const ReportContent loaded = reportfile::Load(path(u"r.hvk"_s), {});
    // Comparing the items whole checks that every history field, the changes included, survives
    // the round trip.
    EXPECT_EQ(loaded.Items, report.Items);
}

TEST_F(LinkHistoryInFile, ReadsEachValueOnItsOwnAndOlderRowsWithNone) {
    QFile file(path(u"hand.hvk"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Row a mixes bad values (a month and day that do not exist, a word for a day, an unknown
    // outcome, broken change tokens) with good ones. Row b is a row without any history
    // attributes, in a different attribute order. Row c carries nothing but an outcome.
    file.write(R"(<CorvaneReport LinkbackURL="http://www.mine.example/">
<ResultItem Status="Linked" URL="http://a.example/" LinkFirstSeen="2026-13-45"
  LinkLastSeen="2026-11-30" LinkLostOn="yesterday" LastChecked="2026-12-09"
  LastCheckOutcome="Maybe" LastCheckReason="Timed out"
  LinkChanges="2026-11-02+ nonsense 2026-12-08x 2026-12-10- +"/>
<ResultItem URL="http://b.example/" Status="Contacted" LinksIn="4"/>
<ResultItem Status="Linked" URL="http://c.example/" LastCheckOutcome="Lost"/>
</CorvaneReport>)");
    file.close();

    const ReportContent loaded = reportfile::Load(path(u"hand.hvk"_s), {});
    ASSERT_EQ(loaded.Items.size(), 3u);
    // Each bad value is dropped on its own. FirstSeen, LostOn and LastOutcome keep their defaults.
    // Of the change tokens, only the well-formed "day+" and "day-" survive; "nonsense", the day
    // ending in "x" and the lone "+" are skipped.
    LinkHistory expected;
    expected.LastSeen = QDate(2026, 11, 30);
    expected.LastChecked = QDate(2026, 12, 9);
    expected.LastReason = u"Timed out"_s;
    expected.Changes = {{QDate(2026, 11, 2), true}, {QDate(2026, 12, 10), false}};
    EXPECT_EQ(loaded.Items[0].History, expected);
    // A row without history attributes loads an empty history, but its other cells are still read.
    EXPECT_EQ(loaded.Items[1].History, LinkHistory());
    EXPECT_EQ(loaded.Items[1].LinksIn, u"4"_s);
    // An outcome is read by its name even when no other history value is present.
    EXPECT_EQ(loaded.Items[2].History.LastOutcome, Outcome::Lost);
}

} // namespace
