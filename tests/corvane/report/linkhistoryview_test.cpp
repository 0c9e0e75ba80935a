// The link history of a report's rows in the results window: in Edit Item, as the
// tooltip of a Status cell, and as the chart of partners linked over time in the summary.
#include "corvane/platform/lynxgrid.h"
#include "corvane/report/reportfile.h"
#include "corvane/results/frmedititem.h"
#include "corvane/results/frmmain.h"
#include "corvane/results/frmsummary.h"
#include "corvane/results/linkedovertimechart.h"
#include "qtprinters.h"
#include "support/scriptedprompts.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QFormLayout>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QTimeZone>
#include <QToolTip>

using namespace Qt::Literals::StringLiterals;

namespace {

// The row's LinkedOn cell is empty; only the status, address, PR and history differ between rows.
ReportItem row(const QString& status, const QString& url, const QString& pr,
               const LinkHistory& history) {
    return {status, url, pr, u"1"_s, u"widgets"_s, u"10"_s, u"2"_s, u"100"_s, {}, history};
}

// Linked on the 1st, lost on the 5th, and the latest check could not read the site.
LinkHistory lostThenOffline() {
    LinkHistory history;
    history.FirstSeen = QDate(2026, 12, 1);
    history.LastSeen = QDate(2026, 12, 3);
    history.LostOn = QDate(2026, 12, 5);
    history.LastChecked = QDate(2026, 12, 9);
    history.LastOutcome = LinkHistory::Outcome::NotChecked;
    history.LastReason = u"Connection refused"_s;
    // Day 3, the last seen, lies between the find and the loss: a check that day found the link
    // still in place, which adds no change.
    history.Changes = {{QDate(2026, 12, 1), true}, {QDate(2026, 12, 5), false}};
    return history;
}

// Found on the 3rd and on every check since.
LinkHistory linkedSince3rd() {
    LinkHistory history;
    history.FirstSeen = QDate(2026, 12, 3);
    history.LastSeen = QDate(2026, 12, 9);
    history.LastChecked = QDate(2026, 12, 9);
    history.LastOutcome = LinkHistory::Outcome::Linked;
    history.Changes = {{QDate(2026, 12, 3), true}};
    return history;
}

// The dates are in US short form (month/day/year), which SetUp forces. "Could not be checked" is
// how a NotChecked outcome reads.
const QString kLostThenOfflineText = u"First seen: 12/1/26\n"
                                     "Last seen: 12/3/26\n"
                                     "Lost on: 12/5/26\n"
                                     "Last checked: 12/9/26, Could not be checked\n"
                                     "Reason: Connection refused"_s;

class LinkHistoryView : public testing::Test {
protected:
    void SetUp() override {
        // The default locale is fixed so dates read the same on any machine; TearDown puts the
        // system locale back so other tests are unaffected.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        window_ = std::make_unique<frmMain>();
        window_->show();
        grid_ = window_->grdResults();
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // Rows in PR order, highest first: a, b, c.
    void load(std::vector<ReportItem> items) {
        ReportContent content;
        content.Title = u"Results Displayed: 3  Data Collected at: 12/1/26 2:05 AM"_s;
        content.Items = std::move(items);
        window_->Load(content, u"/tmp/history.hvk"_s);
    }
    void loadSample() {
        // Given in the order b, c, a. Sorting by PR from highest (6, 5, 3) makes row 0 a (lost,
        // then offline), row 1 b (linked since the 3rd) and row 2 c (never checked).
        load({row(u"Linked"_s, u"http://www.b.example/"_s, u"5"_s, linkedSince3rd()),
              row({}, u"http://www.c.example/"_s, u"3"_s, {}),
              row(u"Contacted"_s, u"http://www.a.example/"_s, u"6"_s, lostThenOffline())});
        window_->SortBy(ReportModel::ColPR, Qt::DescendingOrder);
    }
    void trigger(const char* action) {
        window_->findChild<QAction*>(QString::fromLatin1(action))->trigger();
    }
    QString toolTip(int r, int col) const {
        // Reads the tooltip role straight from the model, so no hover is needed; a cell without a
        // tooltip gives an empty string.
        return grid_->model()->index(r, col).data(Qt::ToolTipRole).toString();
    }

    std::unique_ptr<frmMain> window_;
    LynxGrid* grid_ = nullptr;
};

QStringList historyTexts(const frmEditItem& dialog) {
    QStringList texts;
    // The texts of every label named lblHistory, in the dialog's child order, which the
    // expectations take as top to bottom.
    for (const QLabel* label : dialog.findChildren<QLabel*>(u"lblHistory"_s))
        texts << label->text();
    return texts;
}

TEST_F(LinkHistoryView, EditItemShowsTheHistoryAndSavingKeepsIt) {
    loadSample();
    grid_->SetRow(0); // a
    WhenModal<frmEditItem> edit([](frmEditItem& dialog) {
        EXPECT_EQ(historyTexts(dialog),
                  (QStringList{u"12/1/26"_s, u"12/3/26"_s, u"12/5/26"_s,
                               u"12/9/26, Could not be checked"_s, u"Connection refused"_s}));
        dialog.findChild<QPushButton*>(u"cmdSave"_s)->click();
    });
    trigger("mnuEditItem");
    // Saving from the dialog leaves the row's history exactly as it was loaded, and the report is
    // still marked as changed.
    EXPECT_EQ(window_->History(0), lostThenOffline());
    EXPECT_TRUE(window_->Changed);
}

TEST_F(LinkHistoryView, EditItemShowsEachRowsOwnHistoryAndOneLineForARowNeverChecked) {
    loadSample();
    frmEditItem dialog(*window_);
    dialog.DoEdit(1); // b
    // Row b was never lost, so its LostOn line reads "never", and its last check reads as Linked
    // with no reason line.
    EXPECT_EQ(historyTexts(dialog),
              (QStringList{u"12/3/26"_s, u"12/9/26"_s, u"never"_s, u"12/9/26, Linked"_s}));
    dialog.DoEdit(2); // c: the lines of b go
    // Row c was never checked, so only one history label is left.
    EXPECT_EQ(historyTexts(dialog), QStringList{u"never"_s});
}

TEST_F(LinkHistoryView, EditItemShowsTheOutreachUnderTheHistoryAndNothingForARowWithout) {
    loadSample();
    // Times are given in UTC, and the expectation shows them through toLocalTime, so the test
    // holds in any time zone.
    const QDateTime first(QDate(2026, 12, 1), QTime(9, 30), QTimeZone::utc());
    const QDateTime followUp(QDate(2026, 12, 8), QTime(9, 30), QTimeZone::utc());
    window_->SetOutreach(0, {u"info@a.example"_s,
                             {{first, u"first.txt"_s, u"<1@mine.example>"_s, 0},
                              {followUp, u"nudge.txt"_s, u"<2@mine.example>"_s, 1}},
                             QDate(2026, 12, 10),
                             u"550 5.1.1 user unknown"_s});
    frmEditItem dialog(*window_);
    dialog.DoEdit(0); // a
    const auto lines = [&dialog] {
        // Caption and value of every line under the editable ones, top down.
        QStringList shown;
        const auto* form = dialog.findChild<QFormLayout*>();
        // The rows are read from index 3 on, which the comment above places just past the editable
        // ones.
        for (int r = 3; r < form->rowCount(); ++r)
            shown
                << static_cast<QLabel*>(form->itemAt(r, QFormLayout::LabelRole)->widget())->text() +
                       u' ' +
                       static_cast<QLabel*>(form->itemAt(r, QFormLayout::FieldRole)->widget())
                           ->text();
        return shown;
    };
    const auto when = [](const QDateTime& sent) {
        return QLocale().toString(sent.toLocalTime(), QLocale::ShortFormat);
    };
    // The history lines come first, then the outreach lines. A sent mail with number 0 reads as
    // "first message" and one with number 1 as "follow-up 1".
    EXPECT_EQ(lines(),
              (QStringList{u"First seen: 12/1/26"_s, u"Last seen: 12/3/26"_s, u"Lost on: 12/5/26"_s,
                           u"Last checked: 12/9/26, Could not be checked"_s,
                           u"Reason: Connection refused"_s, u"Contact: info@a.example"_s,
                           u"Mail sent: "_s + when(first) + u", first.txt, first message"_s,
                           u"Mail sent: "_s + when(followUp) + u", nudge.txt, follow-up 1"_s,
                           u"Replied on: 12/10/26"_s, u"Bounced: 550 5.1.1 user unknown"_s}));
    dialog.DoEdit(2); // c: never checked nor written to
    EXPECT_EQ(lines(), QStringList{u"Last checked: never"_s});
    // A row with no outreach gets no outreach labels at all, not even empty ones.
    EXPECT_TRUE(dialog.findChildren<QLabel*>(u"lblOutreach"_s).isEmpty());
}

TEST_F(LinkHistoryView, TheStatusCellOfACheckedRowTellsItsHistory) {
    loadSample();
    // A real ToolTip help event is sent to the viewport at the centre of row 0's Status cell, so
    // the view's own tooltip path shows the text.
    const QPoint status = grid_->visualRect(grid_->model()->index(0, frmMain::ColStatus)).center();
    QHelpEvent help(QEvent::ToolTip, status, grid_->viewport()->mapToGlobal(status));
    QCoreApplication::sendEvent(grid_->viewport(), &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), kLostThenOfflineText);
    QToolTip::hideText();

    // Only the Status column carries the history tooltip.
    EXPECT_EQ(toolTip(0, frmMain::ColScore), QString());
    EXPECT_EQ(toolTip(2, frmMain::ColStatus), QString()); // never checked
    // The tooltip follows its row.
    window_->SortBy(ReportModel::ColPR, Qt::AscendingOrder);
    EXPECT_EQ(toolTip(2, frmMain::ColStatus), kLostThenOfflineText);
    EXPECT_EQ(toolTip(0, frmMain::ColStatus), QString());
}

// Partners linked: 1 from the 1st (a), 2 from the 3rd (b), 1 from the 5th (a lost) up to
// the end of the 9th, the latest check.
TEST_F(LinkHistoryView, TheSummaryDrawsPartnersLinkedOverTime) {
    loadSample();
    WhenModal<frmSummary> summary([](frmSummary& dialog) {
        EXPECT_EQ(dialog.findChild<QLabel*>(u"lblNoLinkChecks"_s), nullptr);
        auto* chart = dialog.findChild<LinkedOverTimeChart*>();
        ASSERT_NE(chart, nullptr);
        auto at = [](int day) {
            return qreal(QDate(2026, 12, day).startOfDay().toMSecsSinceEpoch());
        };
        // Each x is midnight of a day, in milliseconds. At each change the line has two points on
        // the same x, the old count and then the new one, making steps: day 3 goes from 1 to 2,
        // day 5 from 2 to 1. The line runs on to midnight of the 10th, the end of the 9th.
        EXPECT_EQ(chart->Series()->points(), (QList<QPointF>{{at(1), 1},
                                                             {at(3), 1},
                                                             {at(3), 2},
                                                             {at(5), 2},
                                                             {at(5), 1},
                                                             {at(9), 1},
                                                             {at(10), 1}}));
        const QImage image = chart->grab().toImage();
        // Collects every distinct pixel colour of the grabbed chart. The series colour must be
        // among them, and more than three colours shows that more than the background and the line
        // is drawn.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                colours.insert(image.pixel(x, y));
        const QRgb line = chart->Series()->color().rgb();
        EXPECT_TRUE(colours.contains(line)) << "the line is drawn";
        EXPECT_GT(colours.size(), 3) << "axes and labels are drawn";
        dialog.accept();
    });
    trigger("mnuViewSummary");
}

TEST_F(LinkHistoryView, TheSummaryOfAReportNeverCheckedSaysSo) {
    // The only row was never checked, so there is nothing to chart.
    load({row({}, u"http://www.c.example/"_s, u"3"_s, {})});
    WhenModal<frmSummary> summary([](frmSummary& dialog) {
        EXPECT_EQ(dialog.findChild<LinkedOverTimeChart*>(), nullptr);
        auto* none = dialog.findChild<QLabel*>(u"lblNoLinkChecks"_s);
        ASSERT_NE(none, nullptr);
        EXPECT_TRUE(none->isVisible());
        EXPECT_EQ(none->text(), u"No link checks yet"_s);
        dialog.accept();
    });
    trigger("mnuViewSummary");
}

} // namespace
