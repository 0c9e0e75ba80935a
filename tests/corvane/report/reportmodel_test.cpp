// The report without any window: results as rows, the title, the changed flag and what a
// view hears of them, and a report taken from its file and given back.
#include "corvane/report/reportmodel.h"
#include "qtprinters.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;

namespace {

// One row's arguments to AddResult together with the nine cells the grid is expected to show for
// it.
struct ResultCase {
    const char* name;
    int pageRank, position;
    QString keyword;
    int links, linksOut;
    QStringList cells; // Status to Score
};

// Each case adds one result to a fresh report and reads its row back cell by cell, so the column
// order, the "No Data" text for a count of -1 and the computed Score are all pinned together.
TEST(ReportModelTest, AResultBecomesARowAsTheGridShowsIt) {
    // Score is never an argument to AddResult, so its expected values check the model's own
    // computation. A keyword beginning with "LINK:" is shown as "Links to: " followed by the rest.
    const ResultCase cases[] = {
        {"counted",
         5,
         1,
         u"blue widgets"_s,
         250,
         -1,
         {{},
          u"http://a.example/"_s,
          u"Contact"_s,
          u"5"_s,
          u"1"_s,
          u"blue widgets"_s,
          u"250"_s,
          u"No Data"_s,
          u"375"_s}},
        {"links out",
         4,
         3,
         u"widgets"_s,
         25,
         15,
         {{},
          u"http://a.example/"_s,
          u"Contact"_s,
          u"4"_s,
          u"3"_s,
          u"widgets"_s,
          u"25"_s,
          u"15"_s,
          u"310"_s}},
        {"link target, any case",
         2,
         25,
         u"LINK:www.mine.example"_s,
         5,
         0,
         {{},
          u"http://a.example/"_s,
          u"Contact"_s,
          u"2"_s,
          u"25"_s,
          u"Links to: www.mine.example"_s,
          u"5"_s,
          u"0"_s,
          u"20"_s}},
        {"inbound links not checked",
         3,
         1,
         u"w"_s,
         -1,
         -1,
         {{},
          u"http://a.example/"_s,
          u"Contact"_s,
          u"3"_s,
          u"1"_s,
          u"w"_s,
          u"No Data"_s,
          u"No Data"_s,
          u"330"_s}},
    };
    // SCOPED_TRACE adds the case name to any failure reported inside the loop.
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh report for each case, so the one result is always row 0.
        ReportModel report;
        const int row = report.AddResult(u"http://a.example/"_s, c.pageRank, c.position, c.keyword,
                                         c.links, c.linksOut);
        ASSERT_EQ(row, 0);
        QStringList cells;
        // Relies on the Column values running without gaps from ColStatus to ColScore; a column
        // added between them adds a cell to the comparison.
        for (int col = ReportModel::ColStatus; col <= ReportModel::ColScore; ++col)
            cells << report.Text(row, ReportModel::Column(col));
        EXPECT_EQ(cells, c.cells);
        // A new result starts with no linked-on page.
        EXPECT_TRUE(report.LinkedOn(row).isEmpty());
        // URL and Contact are drawn underlined in pure blue, as links are, while Keyword is drawn
        // plain.
        for (const int col : {ReportModel::ColURL, ReportModel::ColContact}) {
            EXPECT_TRUE(report.Rows().underline(row, col));
            EXPECT_EQ(report.Rows().foreColor(row, col), QColor(0, 0, 255));
        }
        EXPECT_FALSE(report.Rows().underline(row, ReportModel::ColKeyword));
    }
}

TEST(ReportModelTest, TheTitleCountsTheRowsAndKeepsItsDatePartWhenRowsGo) {
    ReportModel report;
    // Signals are spied on the rows object, which is the object views connect to, not on the
    // report.
    QSignalSpy titles(&report.Rows(), &ReportRows::TitleChanged);
    // Before any title is set, the report shows the preparing text.
    EXPECT_EQ(report.Title(), u"Preparing to Collect Data..."_s);
    for (int i = 0; i < 3; ++i)
        report.AddResult(u"http://r%1.example/"_s.arg(i), 5, i + 1, u"k"_s, 10, 0);
    // The title is a count, two spaces, then a date part that must survive recounting.
    report.SetTitle(u"Results Displayed: 3  Data Collected at: 12/13/26 2:05 AM"_s);
    // Indexes given out of order; rows 0 and 2 go and the middle result, r1, becomes row 0.
    report.RemoveRows({2, 0});
    // Only the leading count is rewritten, 3 becoming 1, and the text after the two spaces is
    // kept.
    report.RecountTitle();
    EXPECT_EQ(report.Title(), u"Results Displayed: 1  Data Collected at: 12/13/26 2:05 AM"_s);
    EXPECT_EQ(report.URL(0), u"http://r1.example/"_s);
    // A title without a date part is kept whole after the count.
    report.SetTitle(u"Preparing"_s);
    report.RecountTitle();
    // A title that does not begin with a count gets the count put in front of it, with two spaces
    // between.
    EXPECT_EQ(report.Title(), u"Results Displayed: 1  Preparing"_s);
    // StampTitle puts the current time into the date part, so only the fixed prefix can be
    // compared.
    report.StampTitle();
    EXPECT_TRUE(report.Title().startsWith(u"Results Displayed: 1  Data Collected at: "_s));
    // Five signals, one for each call that changes the title text; the three added rows and the
    // removal are expected to add none.
    EXPECT_EQ(titles.size(), 5);
}

TEST(ReportModelTest, ChangesAndSavesAreHeardAndTheFlagFollows) {
    ReportModel report;
    QSignalSpy marked(&report.Rows(), &ReportRows::ChangeMarked);
    QSignalSpy saved(&report.Rows(), &ReportRows::Saved);
    EXPECT_FALSE(report.Changed);
    report.MarkChanged();
    EXPECT_TRUE(report.Changed);
    report.MarkSaved();
    EXPECT_FALSE(report.Changed);
    // Each change of the flag is heard exactly once, and on its own signal.
    EXPECT_EQ(marked.size(), 1);
    EXPECT_EQ(saved.size(), 1);
}

TEST(ReportModelTest, AReportFromItsFileReplacesEverythingAndIsGivenBackTheSame) {
    ReportContent content;
    content.Title = u"Results Displayed: 2  Data Collected at: 12/13/26 2:05 AM"_s;
    content.Properties.LinkBackURL = u"http://www.mine.example/"_s;
    content.Properties.SMTPPort = 587;
    // Every cell is held as text, so an empty Status, empty counts and a non-number page rank such
    // as "x" must come back unchanged.
    content.Items = {
        {u"Linked"_s, u"http://a.example/"_s, u"5"_s, u"1"_s, u"k"_s, u"10"_s, u"No Data"_s,
         u"360"_s, u"http://a.example/links.html"_s},
        {{}, u"http://b.example/"_s, u"x"_s, u""_s, u"k"_s, u""_s, u"3"_s, u"0"_s, {}}};
    // Only the first item gets a link history and only the second gets outreach, so a swap between
    // them would show.
    content.Items[0].History = {.FirstSeen = QDate(2026, 11, 2),
                                .LastSeen = QDate(2026, 12, 1),
                                .LastChecked = QDate(2026, 12, 1),
                                .LastOutcome = LinkHistory::Outcome::Linked,
                                .Changes = {{QDate(2026, 11, 2), true}}};
    content.Items[1].Outreach = {.ContactEmail = u"info@b.example"_s,
                                 .RepliedOn = QDate(2026, 12, 4)};
    ReportModel report;
    // An old row and a raised Changed flag that Load must both discard.
    report.AddResult(u"http://old.example/"_s, 1, 1, u"old"_s, 1, 1);
    report.MarkChanged();

    report.Load(content, u"/home/zoe/r.hvk"_s);
    EXPECT_EQ(report.ReportName, u"/home/zoe/r.hvk"_s);
    // Load clears the flag even though the report was changed before it.
    EXPECT_FALSE(report.Changed);
    // Two rows, not three: the old row is gone rather than kept ahead of the loaded ones.
    EXPECT_EQ(report.Count(), 2);
    EXPECT_EQ(report.Status(0), u"Linked"_s);
    EXPECT_EQ(report.LinkedOn(0), u"http://a.example/links.html"_s);

    // Content gives back the same title and items, histories and outreach included.
    const ReportContent given = report.Content();
    EXPECT_EQ(given.Title, content.Title);
    EXPECT_EQ(given.Items, content.Items);
    // The properties come back with ReportName filled in from the path passed to Load; the rest
    // pass through untouched.
    ReportProperties expected = content.Properties;
    expected.ReportName = u"/home/zoe/r.hvk"_s;
    EXPECT_EQ(given.Properties, expected);

    report.SetStatus(1, u"Contacted"_s);
    report.SetLinkedOn(1, u"http://b.example/p"_s);
    EXPECT_EQ(report.Item(1).Status, u"Contacted"_s);
    EXPECT_EQ(report.Item(1).LinkedOn, u"http://b.example/p"_s);
    // A row past the end reads as a default item instead of failing.
    EXPECT_EQ(report.Item(7), ReportItem{}); // no such row
}

TEST(ReportModelTest, HistoriesStayWithTheirRowWhenRowsAreSortedOrRemoved) {
    ReportModel report;
    // Page ranks 3, 9 and 5 become rows 0, 1 and 2, each host named after its rank.
    for (const int rank : {3, 9, 5})
        report.AddResult(u"http://r%1.example/"_s.arg(rank), rank, 1, u"k"_s, 1, 1);
    // Builds a history that differs by rank in its check date and reason, so each one can be told
    // apart after rows move.
    auto historyOf = [](int rank) {
        return LinkHistory{.LastChecked = QDate(2026, 12, rank),
                           .LastOutcome = LinkHistory::Outcome::NotChecked,
                           .LastReason = u"r%1.example: Connection refused"_s.arg(rank)};
    };
    auto outreachOf = [](int rank) {
        return OutreachHistory{
            .ContactEmail = u"info@r%1.example"_s.arg(rank),
            .Sent = {{QDateTime(QDate(2026, 12, rank), QTime(9, 0), QTimeZone::utc()), u"t.txt"_s,
                      u"<%1@mine.example>"_s.arg(rank), 0}}};
    };
    // Rank 3 has only a link history, rank 5 only outreach and rank 9 both, so a lost or swapped
    // side would show.
    report.SetHistory(0, historyOf(3));
    report.SetHistory(1, historyOf(9));
    report.SetOutreach(1, outreachOf(9));
    report.SetOutreach(2, outreachOf(5));

    // Both histories must move with their row to the new order.
    report.SortBy(ReportModel::ColPR, Qt::DescendingOrder); // 9, 5, 3
    EXPECT_EQ(report.History(0), historyOf(9));
    EXPECT_EQ(report.Outreach(0), outreachOf(9));
    EXPECT_EQ(report.History(1), LinkHistory{});
    EXPECT_EQ(report.Outreach(1), outreachOf(5));
    EXPECT_EQ(report.History(2), historyOf(3));
    EXPECT_EQ(report.Outreach(2), OutreachHistory{});
    // The Status cell's tooltip tells the link history, and nothing for a row without one.
    const QModelIndex status = report.Rows().index(1, ReportModel::ColStatus);
    // A row without a history has no tooltip at all, an invalid value rather than an empty string.
    EXPECT_FALSE(report.Rows().data(status, Qt::ToolTipRole).isValid());
    EXPECT_TRUE(report.Rows()
                    .data(status.siblingAtRow(2), Qt::ToolTipRole)
                    .toString()
                    .contains(u"Connection refused"_s));

    // Removing rank 9 moves rank 5 to row 0 and rank 3 to row 1, each keeping its histories.
    report.RemoveRows({0});
    EXPECT_EQ(report.Item(0).Outreach, outreachOf(5));
    EXPECT_EQ(report.Item(1).History, historyOf(3));
    // Clearing one part keeps the other.
    report.SetHistory(0, historyOf(4));
    report.SetOutreach(0, {});
    EXPECT_EQ(report.History(0), historyOf(4));
    EXPECT_EQ(report.Outreach(0), OutreachHistory{});
    report.SetHistory(1, {});
    EXPECT_EQ(report.History(1), LinkHistory{});
    // A row past the end reads as default histories, as Item does.
    EXPECT_EQ(report.History(5), LinkHistory{}); // no such row
    EXPECT_EQ(report.Outreach(5), OutreachHistory{});
}

// Rows read straight into the cells of a model of their own hold what a list of rows read
// from the same file holds, odd characters and entities too; the report that takes them
// is reset once and unchanged, and the model read is left without rows.
TEST(ReportModelTest, AReportReadIntoItsOwnRowsIsTakenWhole) {
    // The directory and the report written into it are removed when the test ends.
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(u"odd.hvk"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The attributes come in varying order and use named entities and decimal and hex character
    // references, one of them outside the Basic Multilingual Plane; the last two items leave out
    // most attributes.
    file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<CorvaneReport Title="Results &amp; more" LinkbackURL="http://www.mine.example/">
  <ResultItem Status="Linked" URL="http://a.example/?q=1&amp;r=&lt;2&gt;" PR="5"
      GoogleResult="1" Keyword="caf&#xE9; &quot;sofas&quot; &#x1F6CB;" LinksIn="10"
      LinksOut="No Data" Score="360" LinkedOn="http://a.example/links.html"
      LinkFirstSeen="2026-11-02" LastChecked="2026-12-01" LastCheckOutcome="Linked"/>
  <ResultItem URL="http://b.example/" Keyword="tab&#9;and&#10;line" LinksOut="3" PR="x"/>
  <ResultItem Keyword="caf&#xE9; &quot;sofas&quot; &#x1F6CB;" URL="http://c.example/"/>
</CorvaneReport>)");
    file.close();
    // A list read from the same file through reportfile::Load gives the items that the model read
    // must match.
    const ReportContent listed = reportfile::Load(path, {});
    ASSERT_EQ(listed.Items.size(), 3u);
    EXPECT_EQ(listed.Items[0].Keyword, u"café \"sofas\" \U0001F6CB"_s);
    EXPECT_EQ(listed.Items[0].History.FirstSeen, QDate(2026, 11, 2));

    ReportModel report;
    report.AddResult(u"http://old.example/"_s, 1, 1, u"old"_s, 1, 1);
    report.MarkChanged();
    // The spy is attached after the old row is added, so only resets caused by Take are counted.
    QSignalSpy resets(&report.Rows(), &QAbstractItemModel::modelReset);
    // Read builds a separate model straight from the file; Take then moves everything from it into
    // the report.
    const std::unique_ptr<ReportModel> loaded = ReportModel::Read(path, {});
    report.Take(*loaded);

    // Take replaces all rows with a single model reset, not with row-by-row removals and
    // insertions.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_FALSE(report.Changed);
    EXPECT_EQ(report.ReportName, path);
    EXPECT_EQ(report.Title(), u"Results & more"_s);
    EXPECT_EQ(report.LinkBackURL, u"http://www.mine.example/"_s);
    EXPECT_EQ(report.Items(), listed.Items);
    // A row whose entry gave no contact still shows the Contact text, as an added result does.
    EXPECT_EQ(report.Text(2, ReportModel::ColContact), u"Contact"_s);
    // Take leaves the model it took from with no rows.
    EXPECT_EQ(loaded->Count(), 0);
}

} // namespace
