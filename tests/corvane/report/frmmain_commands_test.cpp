// The results window's commands on a loaded report: statuses, deleting and editing rows,
// the summary and linkback dialogs, saving, opening and exporting, and closing with
// unsaved changes.
#include "corvane/app/appsettings.h"
#include "corvane/app/modmain.h"
#include "corvane/platform/lynxgrid.h"
#include "corvane/platform/secretstore.h"
#include "corvane/report/reportfile.h"
#include "corvane/results/frmabout.h"
#include "corvane/results/frmedititem.h"
#include "corvane/results/frmmain.h"
#include "corvane/results/frmsetlinkback.h"
#include "corvane/results/frmsummary.h"
#include "qtprinters.h"
#include "support/reportprompts.h"
#include "support/scriptedprompts.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using messageboxes::Answer;
using messageboxes::Buttons;
using messageboxes::Icon;

namespace {

// Title of a collected report: tests expect the count before "Data Collected at:" to be rewritten
// and the date after it to be kept, and the summary reads "12/13/26 2:05 AM" from it.
const QString kTitle = u"Results Displayed: 4  Data Collected at: 12/13/26 2:05 AM"_s;

// Save Changes defaults to Yes among three buttons; Remove defaults to No, so a mistaken Enter
// keeps the rows.
const messageboxes::Message kSaveChanges{u"Would you like to save your changes to this report?"_s,
                                         u"Save Changes?"_s, Icon::Question, Buttons::YesNoCancel,
                                         Answer::Yes};
const messageboxes::Message kRemove{u"Are you sure you want to remove the selected item(s)?"_s,
                                    u"Remove Item(s)"_s, Icon::Question, Buttons::YesNo,
                                    Answer::No};

// The file dialogs the commands show.
filedialogs::Request openRequest() {
    // What the Open command is expected to ask for: a load dialog starting in the program's
    // Reports folder and filtered to report files.
    return {filedialogs::Kind::Open,          u"Select Report to Load"_s,
            AppFolder() + u"Reports"_s,       {},
            u"Corvane Report File (*.HVK)"_s, {}};
}
filedialogs::Request exportRequest(const QString& proposed) {
    // The export dialog proposes a name but has no starting folder, and offers CSV and HTML
    // filters. The tests pass the report path without its extension.
    return {filedialogs::Kind::Save,
            u"Export Report as..."_s,
            {},
            proposed,
            u"CSV File (*.csv);;HTML Files (*.htm)"_s,
            {}};
}

// In the file's order; loading sorts them by PR: b, c, a, d.
ReportContent sampleReport() {
    // The file order is a, b, c, d with page ranks 4, 6, 5, 3. Sorting descending gives b(6),
    // c(5), a(4), d(3). Only a has no status, and only b has a LinkedOn address.
    ReportContent report;
    report.Title = kTitle;
    report.Properties.LinkBackURL = u"http://www.mine.example/"_s;
    report.Items = {
        {{},
         u"http://www.a.example/"_s,
         u"4"_s,
         u"1"_s,
         u"blue widgets"_s,
         u"250"_s,
         u"No Data"_s,
         u"365"_s,
         {}},
        {u"Contacted"_s, u"http://www.b.example/"_s, u"6"_s, u"2"_s, u"ab"_s, u"25"_s, u"12"_s,
         u"348"_s, u"http://www.b.example/links.html"_s},
        {u"Linked"_s,
         u"http://www.c.example/"_s,
         u"5"_s,
         u"3"_s,
         u"b"_s,
         u"90"_s,
         u"3"_s,
         u"300"_s,
         {}},
        {u"Unlinked"_s,
         u"http://www.d.example/"_s,
         u"3"_s,
         u"4"_s,
         u"blue widgets"_s,
         u"10"_s,
         u"1"_s,
         u"200"_s,
         {}},
    };
    return report;
}

class ResultsCommands : public testing::Test {
protected:
    void SetUp() override {
        // Each test gets its own temporary folder. The sample is written there and loaded, so
        // every test starts from an unchanged, loaded report.
        reportPath_ = path(u"sample.hvk"_s);
        reportfile::Save(reportPath_, sampleReport());
        window_ = std::make_unique<frmMain>();
        window_->show();
        grid_ = window_->grdResults();
        // LoadReport takes a modifiable string, so a copy is passed and reportPath_ keeps the
        // value tests compare against.
        QString loaded = reportPath_;
        window_->LoadReport(loaded);
        // A failed ASSERT in SetUp stops the test before its body runs against a half-loaded
        // window.
        ASSERT_EQ(grid_->ItemCount(), 4);
    }

    QString path(const QString& name) const { return QDir(folder_.path()).filePath(name); }
    void trigger(const char* action) {
        QAction* found = window_->findChild<QAction*>(QString::fromLatin1(action));
        // In a void helper, ASSERT_NE returns only from the helper. The calling test carries on,
        // with the failure recorded.
        ASSERT_NE(found, nullptr) << action;
        found->trigger();
    }
    QStringList column(int col) const {
        QStringList cells;
        for (int row = 0; row < grid_->ItemCount(); ++row)
            cells << grid_->CellText(row, col);
        return cells;
    }
    QString title() const { return window_->findChild<QLabel*>(u"lblListTitle"_s)->text(); }
    static QByteArray readFile(const QString& name) {
        QFile file(name);
        // A file that cannot be opened reads as an empty array, so a missing file never contains
        // the searched text.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString caption() const { return window_->windowTitle(); }

    // Members are destroyed in reverse order, so the window goes before QTemporaryDir deletes the
    // folder and its files.
    QTemporaryDir folder_;
    QString reportPath_;
    std::unique_ptr<frmMain> window_;
    LynxGrid* grid_ = nullptr;
};

TEST_F(ResultsCommands, ALoadedReportIsSortedByPageRankAndUnchanged) {
    EXPECT_EQ(column(frmMain::ColURL),
              (QStringList{u"http://www.b.example/"_s, u"http://www.c.example/"_s,
                           u"http://www.a.example/"_s, u"http://www.d.example/"_s}));
    // Every row shows the same "Contact" text in the Contact column, whatever its data.
    EXPECT_EQ(column(frmMain::ColContact), QStringList(4, u"Contact"_s));
    // A row's tag holds the report's LinkedOn address: b, now row 0, has one, and c has none.
    EXPECT_EQ(grid_->ItemTag(0), u"http://www.b.example/links.html"_s);
    EXPECT_EQ(grid_->ItemTag(1), QString());
    for (int col : {int(frmMain::ColURL), int(frmMain::ColContact)}) {
        // Row 3 is d (Unlinked): its URL and Contact cells are drawn underlined in pure blue.
        EXPECT_TRUE(grid_->CellFontUnderline(3, col));
        EXPECT_EQ(grid_->CellForeColor(3, col), QColor(0, 0, 255));
    }
    EXPECT_EQ(title(), kTitle);
    EXPECT_EQ(caption(), u"Corvane Search Results - sample.hvk"_s);
    EXPECT_FALSE(window_->Changed);
    EXPECT_EQ(window_->ReportName, reportPath_);
    EXPECT_EQ(window_->LinkBackURL, u"http://www.mine.example/"_s);
}

TEST_F(ResultsCommands, MarkAsSetsTheStatusOfTheSelectedRows) {
    // Each command is applied to rows 1 and 3 (c and d). Row 0 (b, Contacted) and row 2 (a, no
    // status) must keep their values. The None mark empties the status.
    const std::pair<const char*, QString> marks[] = {
        {"mnuMarkNone", QString()},         {"mnuMarkContacted", u"Contacted"_s},
        {"mnuMarkLinked", u"Linked"_s},     {"mnuMarkRefused", u"Refused"_s},
        {"mnuMarkUnlinked", u"Unlinked"_s},
    };
    for (const auto& [action, status] : marks) {
        // Selection is reset each round so exactly rows 1 and 3 are marked every time.
        grid_->clearSelection();
        grid_->SetItemSelected(1, true);
        grid_->SetItemSelected(3, true);
        trigger(action);
        EXPECT_EQ(column(frmMain::ColStatus),
                  (QStringList{u"Contacted"_s, status, QString(), status}))
            << action;
    }
    // Any change appends '*' to the caption after the file name.
    EXPECT_EQ(caption(), u"Corvane Search Results - sample.hvk*"_s);
}

TEST_F(ResultsCommands, MarkAsWithNoRowSelectedChangesNothing) {
    grid_->clearSelection();
    trigger("mnuMarkRefused");
    // With nothing selected the mark changes no cell and leaves the report unchanged. Delete,
    // below, behaves differently.
    EXPECT_EQ(column(frmMain::ColStatus),
              (QStringList{u"Contacted"_s, u"Linked"_s, QString(), u"Unlinked"_s}));
    EXPECT_EQ(caption(), u"Corvane Search Results - sample.hvk"_s);
    EXPECT_FALSE(window_->Changed);
}

TEST_F(ResultsCommands, DeleteRemovesTheSelectedRowsAndCountsAgainInTheTitle) {
    // Rows 0 and 2 are b and a; answering No keeps all four, and answering Yes leaves c and d.
    grid_->SetItemSelected(0, true);
    grid_->SetItemSelected(2, true);
    {
        // Each ScriptedPrompts lives only inside its braces, so one trigger's expected prompt
        // cannot answer the next.
        ScriptedPrompts prompts;
        prompts.Expect(kRemove, Answer::No);
        trigger("mnuDeleteItem");
    }
    EXPECT_EQ(grid_->ItemCount(), 4);
    EXPECT_FALSE(window_->Changed);
    {
        ScriptedPrompts prompts;
        prompts.Expect(kRemove, Answer::Yes);
        trigger("mnuDeleteItem");
    }
    EXPECT_EQ(column(frmMain::ColURL),
              (QStringList{u"http://www.c.example/"_s, u"http://www.d.example/"_s}));
    // The count is rewritten from 4 to 2 while the date part of the title is kept.
    EXPECT_EQ(title(), u"Results Displayed: 2  Data Collected at: 12/13/26 2:05 AM"_s);
    EXPECT_EQ(caption(), u"Corvane Search Results - sample.hvk*"_s);
}

TEST_F(ResultsCommands, DeleteWithNoRowSelectedStillMarksTheReportChanged) {
    grid_->clearSelection();
    ScriptedPrompts prompts;
    prompts.Expect(kRemove, Answer::Yes);
    trigger("mnuDeleteItem");
    // Nothing is removed and the title keeps its count, yet the confirmed delete still marks the
    // report changed.
    EXPECT_EQ(grid_->ItemCount(), 4);
    EXPECT_EQ(title(), kTitle);
    EXPECT_EQ(caption(), u"Corvane Search Results - sample.hvk*"_s);
}

TEST_F(ResultsCommands, ATitleWithoutADateIsKeptWholeAfterTheCount) {
    ReportContent report = sampleReport();
    report.Title = u"My own title"_s;
    reportfile::Save(reportPath_, report);
    QString name = reportPath_;
    window_->LoadReport(name);
    grid_->SetItemSelected(0, true);
    ScriptedPrompts prompts;
    prompts.Expect(kRemove, Answer::Yes);
    trigger("mnuDeleteItem");
    // A title without the count prefix is kept whole after "Results Displayed: 3" and two spaces.
    EXPECT_EQ(title(), u"Results Displayed: 3  My own title"_s);
}

TEST_F(ResultsCommands, EditItemStoresTheStatusAndALinkedOnUrlOnOneLine) {
    grid_->SetRow(2); // a
    WhenModal<frmEditItem> edit([](frmEditItem& dialog) {
        EXPECT_EQ(dialog.EditIndex, 2);
        EXPECT_EQ(dialog.findChild<QLineEdit*>(u"txtURL"_s)->text(), u"http://www.a.example/"_s);
        // Row 2 is a, which has no status, so the combo sits on its first entry, an empty status.
        // Index 3 is saved as "Refused".
        EXPECT_EQ(dialog.findChild<QComboBox*>(u"cmbStatus"_s)->currentIndex(), 0);
        EXPECT_EQ(dialog.findChild<QPlainTextEdit*>(u"txtLinkedOn"_s)->toPlainText(), QString());
        dialog.findChild<QComboBox*>(u"cmbStatus"_s)->setCurrentIndex(3);
        dialog.findChild<QPlainTextEdit*>(u"txtLinkedOn"_s)
            ->setPlainText(u"http://www.a.example/x,y\nsecond line\r\nthird"_s);
        dialog.findChild<QPushButton*>(u"cmdSave"_s)->click();
    });
    trigger("mnuEditItem");
    EXPECT_EQ(grid_->CellText(2, frmMain::ColStatus), u"Refused"_s);
    // Worked example: the comma becomes one space ("x,y" to "x y"), and each line break, "\n" or
    // "\r\n", becomes two spaces, so all three lines end up on one.
    EXPECT_EQ(grid_->ItemTag(2), u"http://www.a.example/x y  second line  third"_s);
    EXPECT_EQ(caption(), u"Corvane Search Results - sample.hvk*"_s);
}

TEST_F(ResultsCommands, ALinkedOnUrlKeepsItsFirst1024Characters) {
    grid_->SetRow(1);
    WhenModal<frmEditItem> edit([](frmEditItem& dialog) {
        dialog.findChild<QPlainTextEdit*>(u"txtLinkedOn"_s)->setPlainText(QString(1100, u'a'));
        dialog.findChild<QPushButton*>(u"cmdSave"_s)->click();
    });
    trigger("mnuEditItem");
    // Of 1100 characters typed, only the first 1024 are stored in the tag.
    EXPECT_EQ(grid_->ItemTag(1), QString(1024, u'a'));
}

TEST_F(ResultsCommands, EditItemShowsTheRowAndCancelKeepsIt) {
    // Row 0 is b: the dialog shows its status and tag. Changing the combo and then cancelling
    // writes nothing back and leaves the report unchanged.
    grid_->SetRow(0); // b
    WhenModal<frmEditItem> edit([](frmEditItem& dialog) {
        EXPECT_EQ(dialog.findChild<QComboBox*>(u"cmbStatus"_s)->currentText(), u"Contacted"_s);
        EXPECT_EQ(dialog.findChild<QPlainTextEdit*>(u"txtLinkedOn"_s)->toPlainText(),
                  u"http://www.b.example/links.html"_s);
        dialog.findChild<QComboBox*>(u"cmbStatus"_s)->setCurrentIndex(0);
        dialog.findChild<QPushButton*>(u"cmdCancel"_s)->click();
    });
    trigger("mnuEditItem");
    EXPECT_EQ(grid_->CellText(0, frmMain::ColStatus), u"Contacted"_s);
    EXPECT_FALSE(window_->Changed);
}

TEST_F(ResultsCommands, SavingAnUnalteredRowStillMarksTheReportChanged) {
    grid_->SetRow(1);
    WhenModal<frmEditItem> edit(
        [](frmEditItem& dialog) { dialog.findChild<QPushButton*>(u"cmdSave"_s)->click(); });
    trigger("mnuEditItem");
    EXPECT_EQ(grid_->CellText(1, frmMain::ColStatus), u"Linked"_s);
    // Save marks the report changed even when every field is as it was.
    EXPECT_TRUE(window_->Changed);
}

TEST_F(ResultsCommands, EditItemWithNoCurrentRowDoesNothing) {
    // -1 means no current row. No WhenModal is set up here, so if the command opened the editor
    // anyway, nothing would close it.
    grid_->SetRow(-1);
    trigger("mnuEditItem"); // a dialog would wait here for ever
    EXPECT_FALSE(window_->Changed);
}

TEST_F(ResultsCommands, ADoubleClickEditsTheRowUnderThePointer) {
    int edited = -1;
    WhenModal<frmEditItem> edit([&edited](frmEditItem& dialog) {
        edited = dialog.EditIndex;
        dialog.reject();
    });
    // The double click lands on row 3's Keyword cell, not its URL, and the editor opens for that
    // row. Rejecting it ends the modal loop.
    const QRect cell = grid_->visualRect(grid_->model()->index(3, frmMain::ColKeyword));
    QTest::mouseDClick(grid_->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(edited, 3);
}

TEST_F(ResultsCommands, TheUrlCellOpensTheAddressAndShowsTheHandPointer) {
    std::vector<QUrl> opened;
    // SetOpener swaps in a recorder and returns the previous opener, which is restored before the
    // check, so other tests use the real one.
    const shell::Opener previous = shell::SetOpener([&opened](const QUrl& address) {
        opened.push_back(address);
        return true;
    });
    // Row 1 is c. Hovering its URL cell gives the custom pointer and hovering its score cell gives
    // the default one. Only the URL click opens anything, so exactly one address is recorded.
    const QPoint url = grid_->visualRect(grid_->model()->index(1, frmMain::ColURL)).center();
    const QPoint score = grid_->visualRect(grid_->model()->index(1, frmMain::ColScore)).center();
    QTest::mouseMove(grid_->viewport(), url);
    EXPECT_EQ(grid_->MousePointer(), LynxGrid::CustomPointer);
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, url);
    QTest::mouseMove(grid_->viewport(), score);
    EXPECT_EQ(grid_->MousePointer(), LynxGrid::DefaultPointer);
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, score);
    shell::SetOpener(previous);
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl(u"http://www.c.example/"_s)});
}

TEST_F(ResultsCommands, TheSummaryListsEachKeywordOnceAndCountsThreeStatuses) {
    grid_->SetItemSelected(2, true);
    // After this, the statuses are b Contacted, c Linked, a Refused and d Unlinked, so each of the
    // three counted statuses occurs once.
    trigger("mnuMarkRefused"); // a, which was without status
    WhenModal<frmSummary> summary([](frmSummary& dialog) {
        auto text = [&dialog](const char* name) {
            return dialog.findChild<QLabel*>(QString::fromLatin1(name))->text();
        };
        // "b" ends the keyword "ab", and is listed all the same.
        EXPECT_EQ(dialog.findChild<QPlainTextEdit*>(u"txtKeywords"_s)->toPlainText(),
                  u"ab\nb\nblue widgets\n"_s);
        // The keywords appear once each, sorted, each followed by a newline, with the cursor at
        // the start of the text.
        EXPECT_EQ(dialog.findChild<QPlainTextEdit*>(u"txtKeywords"_s)->textCursor().position(), 0);
        EXPECT_EQ(text("lblReportName"), u"sample.hvk"_s);
        // The date label shows what follows "Data Collected at: " in the title.
        EXPECT_EQ(text("lblDate"), u"12/13/26 2:05 AM"_s);
        EXPECT_EQ(text("lblContacted"), u"1"_s);
        EXPECT_EQ(text("lblLinked"), u"1"_s);
        EXPECT_EQ(text("lblRefused"), u"1"_s); // Unlinked and no status are not counted
        dialog.findChild<QPushButton*>(u"cmdClose"_s)->click();
    });
    trigger("mnuViewSummary");
}

TEST_F(ResultsCommands, TheSummaryOfATitleWithoutADateShowsNoDate) {
    ReportContent report = sampleReport();
    report.Title = u"Preparing to Collect Data..."_s;
    reportfile::Save(reportPath_, report);
    QString name = reportPath_;
    window_->LoadReport(name);
    // The label text is preset to a marker, so a dialog that never appeared cannot pass for an
    // empty date.
    QString date = u"(not shown)"_s;
    WhenModal<frmSummary> summary([&date](frmSummary& dialog) {
        date = dialog.findChild<QLabel*>(u"lblDate"_s)->text();
        dialog.accept();
    });
    trigger("mnuViewSummary");
    EXPECT_EQ(date, QString());
}

TEST_F(ResultsCommands, TheLinkbackDialogStoresAChangedAddressOnly) {
    // The three cases share one window and run in order. The first two leave the address
    // unchanged, so the third still sees the original value shown. A typed address that differs
    // only in letter case counts as a change.
    const struct {
        QString typed;
        const char* button;
        QString stored;
        bool changed;
    } cases[] = {
        {u"http://www.mine.example/"_s, "cmdOK", u"http://www.mine.example/"_s, false},
        {u"http://www.other.example/"_s, "cmdCancel", u"http://www.mine.example/"_s, false},
        {u"http://www.MINE.example/"_s, "cmdOK", u"http://www.MINE.example/"_s, true},
    };
    for (const auto& c : cases) {
        QString shown;
        WhenModal<frmSetLinkBack> dialog([&](frmSetLinkBack& box) {
            auto* text = box.findChild<QLineEdit*>(u"txtLinkbackURL"_s);
            shown = text->text();
            // The address field accepts at most 1000 characters.
            EXPECT_EQ(text->maxLength(), 1000);
            text->setText(c.typed);
            box.findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
        });
        trigger("mnuSetLinkback");
        EXPECT_EQ(shown, u"http://www.mine.example/"_s);
        EXPECT_EQ(window_->LinkBackURL, c.stored) << c.typed.toStdString();
        EXPECT_EQ(window_->Changed, c.changed) << c.typed.toStdString();
    }
}

TEST_F(ResultsCommands, SaveAsWritesTheReportAndSaveThenWritesWithoutAsking) {
    const QString saved = path(u"copy.hvk"_s);
    // Marking d makes the report changed. Save As then writes it to the chosen file, takes that
    // name and clears the changed flag.
    grid_->SetItemSelected(3, true);
    trigger("mnuMarkLinked");
    {
        ScriptedPrompts prompts;
        prompts.ExpectFile(SaveReportAsRequest(), saved);
        trigger("mnuSaveAs");
    }
    EXPECT_EQ(window_->ReportName, saved);
    EXPECT_EQ(caption(), u"Corvane Search Results - copy.hvk"_s);
    EXPECT_FALSE(window_->Changed);
    const ReportContent content = reportfile::Load(saved, {});
    EXPECT_EQ(content.Title, kTitle);
    ASSERT_EQ(content.Items.size(), 4u);
    // Items are saved in the grid's order, so index 3 is d and index 0 is b with its LinkedOn
    // address.
    EXPECT_EQ(content.Items[3].Status, u"Linked"_s); // the grid's order
    EXPECT_EQ(content.Items[0].LinkedOn, u"http://www.b.example/links.html"_s);

    grid_->SetItemSelected(3, true);
    // After Save As, a later Save writes straight to copy.hvk.
    trigger("mnuMarkRefused");
    {
        ScriptedPrompts prompts; // no dialog
        trigger("mnuSave");
    }
    EXPECT_EQ(reportfile::Load(saved, {}).Items[3].Status, u"Refused"_s);
    EXPECT_FALSE(window_->Changed);
}

TEST_F(ResultsCommands, ANewReportGoesToSaveAsAndACancelSavesNothing) {
    // A new window is named "Untitled", so Save must go through Save As. An empty answer cancels
    // it, leaving the name and the changed flag as they were.
    frmMain fresh;
    EXPECT_EQ(fresh.ReportName, u"Untitled"_s);
    ScriptedPrompts prompts;
    prompts.ExpectFile(SaveReportAsRequest(), {});
    fresh.MarkChanged();
    fresh.findChild<QAction*>(u"mnuSave"_s)->trigger();
    EXPECT_EQ(fresh.ReportName, u"Untitled"_s);
    EXPECT_TRUE(fresh.Changed);
}

// A report from someone else may name a local program as a row's address: a click on
// the cell refuses it rather than hand it to the desktop.
TEST_F(ResultsCommands, TheUrlCellOfAReportNeverOpensALocalFile) {
    // A real executable script in the temporary folder stands in for a row's URL. The click must
    // name it in a message, and the opener must never be called.
    const QString script = path(u"launch.sh"_s);
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
    }
    // The script is made executable for its owner, so it is a local program, not just a file.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner);
    grid_->SetCellText(1, frmMain::ColURL, script);
    std::vector<QUrl> opened;
    const shell::Opener previous = shell::SetOpener([&opened](const QUrl& address) {
        opened.push_back(address);
        return true;
    });
    {
        ScriptedPrompts prompts;
        prompts.Expect(
            {u"Corvane opens only web addresses (http, https) from a report:\n"_s + script,
             u"Cannot Open"_s, Icon::Exclamation},
            Answer::Ok);
        const QPoint url = grid_->visualRect(grid_->model()->index(1, frmMain::ColURL)).center();
        QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, url);
    }
    shell::SetOpener(previous);
    EXPECT_TRUE(opened.empty());
}

// An address from the web may carry a control character, which an XML file cannot hold:
// the save goes through with U+FFFD in its place and says so once.
TEST_F(ResultsCommands, ASaveOfCharactersXmlCannotHoldReplacesThemAndSaysSo) {
    // Two control characters make the message count 2. Each is stored as U+FFFD, and the save
    // still counts as done, so Changed is cleared.
    grid_->SetCellText(0, frmMain::ColURL, u"http://a.example/\u0001\u0002"_s);
    window_->MarkChanged();
    {
        ScriptedPrompts prompts;
        prompts.Expect({u"The report was saved, but 2 character(s) in it cannot be kept in a "
                        u"report file (control characters, for instance, in an address from "
                        u"the web); the file holds the replacement character \uFFFD in their "
                        u"place."_s,
                        u"Characters Replaced"_s, Icon::Exclamation},
                       Answer::Ok);
        trigger("mnuSave");
    }
    EXPECT_FALSE(window_->Changed);
    const ReportContent saved = reportfile::Load(reportPath_, {});
    QStringList urls;
    for (const ReportItem& item : saved.Items)
        urls << item.URL;
    // contains() finds the URL wherever its row falls in the saved order.
    EXPECT_TRUE(urls.contains(u"http://a.example/\uFFFD\uFFFD"_s)) << urls.join(u' ').toStdString();
}

TEST_F(ResultsCommands, ASaveThatFailsSaysSoAndKeepsTheReportChanged) {
    // The folder does not exist, so the save fails. The message ends with the system's error text,
    // and the caption keeps the file name with '*'.
    window_->ReportName = path(u"no folder/report.hvk"_s);
    window_->MarkChanged();
    ScriptedPrompts prompts;
    prompts.Expect({u"There was an error saving the report!  "_s + window_->ReportName +
                        u": No such file or directory"_s,
                    u"Error During Save!"_s, Icon::Critical},
                   Answer::Ok);
    trigger("mnuSave");
    EXPECT_TRUE(window_->Changed);
    EXPECT_EQ(caption(), u"Corvane Search Results - report.hvk*"_s);
}

// The file is saved without its passwords either way; where the secret store refuses
// them (here its file may be read by others), the user must hear that they are not kept.
TEST_F(ResultsCommands, PasswordsTheSecretStoreRefusesAreReportedAfterTheSave) {
    const QString secrets = secretstore::FilePath();
    // A secret is written first so the store's file exists. Letting others read that file then
    // makes the store refuse further passwords.
    ASSERT_TRUE(secretstore::Write(u"Unrelated"_s, u"value"_s));
    ASSERT_TRUE(
        QFile::setPermissions(secrets, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    window_->FTPServer = u"ftp.mine.example"_s;
    window_->FTPUser = u"zoe"_s;
    window_->FTPPW = u"ftp-secret"_s;
    window_->MarkChanged();
    {
        ScriptedPrompts prompts;
        prompts.Expect({u"The report was saved, but its mail and FTP passwords could not be "
                        u"stored: neither the desktop keyring nor the secrets file "_s +
                            secrets +
                            u" took them. They stay in this window until it is closed; the "
                            u"next time the report is opened they must be entered again."_s,
                        u"Passwords Not Stored"_s, Icon::Exclamation},
                       Answer::Ok);
        trigger("mnuSave");
    }
    EXPECT_FALSE(window_->Changed);
    EXPECT_EQ(window_->FTPPW, u"ftp-secret"_s);
    // Whether or not the store took it, the password is never written into the report file; the
    // window keeps it in memory.
    EXPECT_FALSE(readFile(reportPath_).contains("ftp-secret"));
    EXPECT_EQ(reportfile::Load(reportPath_, {}).Properties.FTPServer, u"ftp.mine.example"_s);

    // Once the store takes them again, a save says nothing more.
    ASSERT_TRUE(QFile::setPermissions(secrets, QFile::ReadOwner | QFile::WriteOwner));
    window_->MarkChanged();
    {
        ScriptedPrompts prompts;
        trigger("mnuSave");
    }
    EXPECT_EQ(reportfile::Load(reportPath_, {}).Properties.FTPPW, u"ftp-secret"_s);
}

TEST_F(ResultsCommands, OpenReportOffersToSaveThenLoadsTheChosenFile) {
    ReportContent other = sampleReport();
    // Other.hvk keeps only the first item in file order, a, and a title with a different date
    // text.
    other.Items.resize(1);
    other.Title = u"Results Displayed: 1  Data Collected at: yesterday"_s;
    const QString otherPath = path(u"Other.hvk"_s);
    reportfile::Save(otherPath, other);
    // Row 0 is b. Marking it makes the report changed, so Open first asks Save Changes, answered
    // No, and then shows its file dialog.
    grid_->SetItemSelected(0, true);
    trigger("mnuMarkLinked");

    ScriptedPrompts prompts;
    prompts.Expect(kSaveChanges, Answer::No);
    prompts.ExpectFile(openRequest(), otherPath);
    trigger("mnuOpen");
    EXPECT_EQ(column(frmMain::ColURL), QStringList{u"http://www.a.example/"_s});
    EXPECT_EQ(title(), other.Title);
    EXPECT_EQ(caption(), u"Corvane Search Results - Other.hvk"_s);
    EXPECT_EQ(window_->ReportName, otherPath);
    EXPECT_FALSE(window_->Changed);
    // The change answered No to stayed unsaved.
    EXPECT_EQ(reportfile::Load(reportPath_, {}).Items[1].Status, u"Contacted"_s);
}

TEST_F(ResultsCommands, CancelAtSaveChangesBeforeOpenReportKeepsTheReport) {
    grid_->SetItemSelected(0, true);
    trigger("mnuMarkLinked");
    // Cancel at the question stops before any file dialog. The grid, the name and the changed flag
    // all stay as they were.
    const QStringList statuses = column(frmMain::ColStatus);
    ScriptedPrompts prompts; // no file dialog follows
    prompts.Expect(kSaveChanges, Answer::Cancel);
    trigger("mnuOpen");
    EXPECT_EQ(column(frmMain::ColStatus), statuses);
    EXPECT_TRUE(window_->Changed);
    EXPECT_EQ(window_->ReportName, reportPath_);
}

TEST_F(ResultsCommands, AFileThatCannotBeLoadedIsReportedAndTheReportStays) {
    QFile broken(path(u"broken.hvk"_s));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<CorvaneReport><ResultItem URL=\"x\">");
    broken.close();
    const struct {
        QString file;
        QString description;
    } cases[] = {
        {path(u"broken.hvk"_s),
         path(u"broken.hvk"_s) + u", line 1, column 35: Premature end of document."_s},
        {path(u"missing.hvk"_s), {}},
    };
    for (const auto& c : cases) {
        ScriptedPrompts prompts;
        prompts.Expect({u"There was an error loading the selected file!  "_s + c.description,
                        u"Error During Load!"_s, Icon::Critical},
                       Answer::Ok);
        QString name = c.file;
        window_->LoadReport(name);
        // After a failed load the grid, the report name and the caption are unchanged.
        EXPECT_EQ(grid_->ItemCount(), 4);
        EXPECT_EQ(window_->ReportName, reportPath_);
        EXPECT_EQ(caption(), u"Corvane Search Results - sample.hvk"_s);
    }
}

TEST_F(ResultsCommands, ClosingWithChangesAsksAndAnUnfinishedSaveKeepsTheWindowOpen) {
    // The spy counts Closed emissions, which show whether the window really closed.
    QSignalSpy closed(window_.get(), &frmMain::Closed);
    window_->ReportName = u"Untitled"_s;
    window_->MarkChanged();
    {
        ScriptedPrompts prompts;
        // Yes with a cancelled Save As leaves nothing saved, so close() returns false and the
        // window stays open with no Closed emitted. Answering No afterwards closes it and emits
        // Closed once.
        prompts.Expect(kSaveChanges, Answer::Yes);
        prompts.ExpectFile(SaveReportAsRequest(), {});
        EXPECT_FALSE(window_->close());
    }
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(closed.count(), 0);
    {
        ScriptedPrompts prompts;
        prompts.Expect(kSaveChanges, Answer::No);
        EXPECT_TRUE(window_->close());
    }
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(ResultsCommands, ClosingAfterASaveAsksNothing) {
    // A just-loaded report is unchanged, so closing it asks nothing and the empty script answers
    // nothing.
    ScriptedPrompts prompts;
    EXPECT_TRUE(window_->close());
}

TEST_F(ResultsCommands, ExportWritesTheChosenFormatAndCountsTheRows) {
    const QString proposed = path(u"sample"_s);
    const struct {
        QString name;
        // A file ending in .csv gets the title, CRLF and the header row, and one ending in .htm
        // gets HTML. One ending in .html starts with the title like the CSV does, not with <html>.
        // The success message counts all 4 rows.
        QByteArray start;
    } cases[] = {
        {path(u"out.csv"_s), kTitle.toUtf8() + "\r\nStatus, URL, Page Rank"},
        {path(u"out.htm"_s), "<html>\r\n"},
        {path(u"out.html"_s), kTitle.toUtf8() + "\r\n"},
    };
    for (const auto& c : cases) {
        ScriptedPrompts prompts;
        prompts.ExpectFile(exportRequest(proposed), c.name);
        prompts.Expect({u"Export Complete - 4 items written to file."_s, u"Export Successful!"_s,
                        Icon::Exclamation},
                       Answer::Ok);
        trigger("mnuExport");
        QFile written(c.name);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << c.name.toStdString();
        EXPECT_TRUE(written.readAll().startsWith(c.start)) << c.name.toStdString();
    }
}

TEST_F(ResultsCommands, ExportCancelledOrFailingSaysSoOrNothing) {
    {
        ScriptedPrompts prompts;
        // An empty answer cancels the export with no message. A path in a missing folder gives an
        // error message with the system's text.
        prompts.ExpectFile(exportRequest(path(u"sample"_s)), {});
        trigger("mnuExport");
    }
    const QString unwritable = path(u"no folder/out.csv"_s);
    ScriptedPrompts prompts;
    prompts.ExpectFile(exportRequest(path(u"sample"_s)), unwritable);
    prompts.Expect(
        {u"There was an error exporting - "_s + unwritable + u": No such file or directory"_s,
         u"Error During Export!"_s, Icon::Critical},
        Answer::Ok);
    trigger("mnuExport");
}

TEST_F(ResultsCommands, TheMenusHoldTheCommandsWithTheirShortcuts) {
    // An empty string builds an empty QKeySequence, so those commands must have no shortcut.
    const std::pair<const char*, const char*> shortcuts[] = {
        {"mnuViewSummary", "Ctrl+V"},
        {"mnuSave", "Ctrl+S"},
        {"mnuOpen", "Ctrl+O"},
        {"mnuExport", "Ctrl+E"},
        {"mnuExit", "Ctrl+X"},
        {"mnuMarkNone", "Ctrl+Z"},
        {"mnuMarkContacted", "Ctrl+C"},
        {"mnuMarkLinked", "Ctrl+L"},
        {"mnuMarkRefused", "Ctrl+R"},
        {"mnuMarkUnlinked", "Ctrl+U"},
        {"mnuEditItem", "Ctrl+N"},
        {"mnuDeleteItem", "Del"},
        {"mnuAbout", "F12"},
        {"mnuContactInfo", "Ctrl+I"},
        {"mnuLinkToMySite", "Ctrl+M"},
        {"mnuMailConfig", "F2"},
        {"mnuTemplateEditor", "Ctrl+T"},
        {"mnuBuildLinkPages", "Ctrl+B"},
        {"mnuSpiderContacted", ""},
        {"mnuRevalidateKnown", ""},
        {"mnuSetLinkback", ""},
        {"mnuSaveAs", ""},
        {"mnuReturn", ""},
    };
    for (const auto& [name, keys] : shortcuts) {
        QAction* action = window_->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(keys))) << name;
    }
    QStringList top;
    // The top-level menu titles are compared in their order and with their '&' markers.
    for (QAction* menu : window_->menuBar()->actions())
        top << menu->text();
    EXPECT_EQ(top, (QStringList{u"&File"_s, u"&Item"_s, u"&Mailing Wizard"_s,
                                u"&Link Page Wizard"_s, u"&Help"_s}));
}

TEST_F(ResultsCommands, AboutShowsTheVersionAndTheSystemDetails) {
    QString version;
    WhenModal<frmAbout> about([&version](frmAbout& dialog) {
        version = dialog.findChild<QLabel*>(u"lblVersion"_s)->text();
        // The nested ScriptedPrompts answers the System Information box opened from inside the
        // About dialog. It ends before the dialog is accepted.
        ScriptedPrompts prompts;
        prompts.Expect({frmAbout::SystemInfo(), u"System Information"_s, Icon::Information},
                       Answer::Ok);
        auto* systemInfo = dialog.findChild<QPushButton*>(u"cmdSysInfo"_s);
        QTest::mouseClick(systemInfo, Qt::LeftButton);
        // The default button has the focus again, so Enter closes the box.
        EXPECT_EQ(dialog.focusWidget(), dialog.findChild<QPushButton*>(u"cmdOK"_s));
        dialog.accept();
    });
    trigger("mnuAbout");
    // The version label is built from the three version macros, for example "Corvane 1.2.3".
    EXPECT_EQ(version, u"Corvane %1.%2.%3"_s.arg(CORVANE_VERSION_MAJOR)
                           .arg(CORVANE_VERSION_MINOR)
                           .arg(CORVANE_VERSION_PATCH));
    // The system details include the Qt runtime version reported by qVersion().
    EXPECT_TRUE(frmAbout::SystemInfo().contains(QString::fromLatin1(qVersion())));
}

} // namespace

namespace {

void forgetResultsLayout() {
    // Removing the saved group makes the next window open with its default layout. The second
    // layout test also removes it at the end, so later tests start clean.
    OpenSettings()->remove(u"ResultsWindow"_s);
}

TEST(ResultsWindowLayout, OpensOnMostOfTheScreenWithTheUrlTakingTheWidthLeft) {
    forgetResultsLayout();
    frmMain window;
    window.show();
    QCoreApplication::processEvents();
    const QRect free = window.screen()->availableGeometry();
    // Each side must be at least three quarters of the free screen; for example, 1920 free pixels
    // need at least 1440. The frame must be centred within 2 pixels.
    EXPECT_GE(window.width(), free.width() * 3 / 4);
    EXPECT_GE(window.height(), free.height() * 3 / 4);
    EXPECT_LE(std::abs(window.frameGeometry().center().x() - free.center().x()), 2);

    const LynxGrid& grid = *window.grdResults();
    int total = 0;
    for (int col = 0; col < grid.ColumnCount(); ++col) {
        // Each column is at least as wide as its header. The widths add up exactly to the
        // viewport, so no horizontal scroll bar appears, even after widening by 100.
        EXPECT_GE(grid.ColWidth(col), grid.HeaderWidth(col)) << col;
        total += grid.columnWidth(col);
    }
    EXPECT_EQ(total, grid.viewport()->width()) << "the URL column takes what is left";
    EXPECT_FALSE(grid.horizontalScrollBar()->isVisible());

    window.resize(window.width() + 100, window.height());
    QCoreApplication::processEvents();
    total = 0;
    for (int col = 0; col < grid.ColumnCount(); ++col)
        total += grid.columnWidth(col);
    EXPECT_EQ(total, grid.viewport()->width()) << "also after resizing";
}

TEST(ResultsWindowLayout, TheNextWindowOpensWhereAndAsTheLastWasLeft) {
    forgetResultsLayout();
    QRect placed;
    int keywordWidth = 0;
    {
        frmMain window;
        window.show();
        QCoreApplication::processEvents();
        window.setGeometry(40, 50, 700, 400);
        // The width actually kept for the Keyword column is read back and compared, not the 2500
        // asked for.
        window.grdResults()->SetColWidth(frmMain::ColKeyword, 2500);
        window.grdResults()->Sort(frmMain::ColScore, LynxGrid::SortAscending);
        QCoreApplication::processEvents();
        placed = window.geometry();
        keywordWidth = window.grdResults()->ColWidth(frmMain::ColKeyword);
        ScriptedPrompts prompts; // nothing to save
        // Closing an unchanged window stores its geometry, column widths and sort, which the next
        // window restores.
        ASSERT_TRUE(window.close());
    }
    frmMain next;
    next.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(next.geometry(), placed);
    EXPECT_EQ(next.grdResults()->ColWidth(frmMain::ColKeyword), keywordWidth);
    EXPECT_EQ(next.grdResults()->SortColumn(), int(frmMain::ColScore));
    EXPECT_EQ(next.grdResults()->SortOrder(), int(LynxGrid::SortAscending));
    forgetResultsLayout();
}

} // namespace
