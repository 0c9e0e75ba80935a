#include "corvane/platform/filedialogs.h"
#include "qtprinters.h"
#include "support/scriptedprompts.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;
using filedialogs::Kind;
using filedialogs::Request;

namespace {

// QFileDialog::accept() is protected; called through QDialog it still is QFileDialog's.
void Accept(QFileDialog& dialog) {
    static_cast<QDialog&>(dialog).accept();
}

class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    QString Folder() const { return folder_.path(); }
    QString PathOf(const QString& name) const { return folder_.filePath(name); }

    void CreateFile(const QString& name) const {
        QFile file(PathOf(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    Request SaveReport() const {
        return {Kind::Save,
                u"Save Report"_s,
                Folder(),
                u"report"_s,
                u"Corvane Reports (*.hvk);;All Files (*)"_s,
                u"hvk"_s};
    }

private:
    QTemporaryDir folder_;
};

TEST_F(FileDialogTest, OpenStartsWhereAskedAndReturnsTheChosenFile) {
    CreateFile(u"report.hvk"_s);
    const Request request{
        Kind::Open, u"Open Report"_s, Folder(), {}, u"Corvane Reports (*.hvk);;All Files (*)"_s,
        {}};
    const WhenModal<QFileDialog> choose([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), u"Open Report"_s);
        EXPECT_EQ(dialog.directory().absolutePath(), QDir(Folder()).absolutePath());
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(dialog.nameFilters(),
                  (QStringList{u"Corvane Reports (*.hvk)"_s, u"All Files (*)"_s}));
        dialog.selectFile(PathOf(u"report.hvk"_s));
        Accept(dialog);
    });
    EXPECT_EQ(filedialogs::Ask(nullptr, request), PathOf(u"report.hvk"_s));
}

TEST_F(FileDialogTest, SaveProposesTheNameAndAddsTheDefaultSuffix) {
    const WhenModal<QFileDialog> accept([](QFileDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), u"Save Report"_s);
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
        Accept(dialog);
    });
    EXPECT_EQ(filedialogs::Ask(nullptr, SaveReport()), PathOf(u"report.hvk"_s));
}

TEST_F(FileDialogTest, SaveAsksBeforeReplacingAFile) {
    CreateFile(u"report.hvk"_s);
    const struct {
        QMessageBox::StandardButton reply;
        QString expected;
    } cases[] = {
        {QMessageBox::Yes, PathOf(u"report.hvk"_s)},
        {QMessageBox::No, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply == QMessageBox::Yes ? "replace" : "keep");
        int asked = 0;
        const WhenModal<QMessageBox> reply([&](QMessageBox& box) {
            ++asked;
            box.button(c.reply)->click();
        });
        // After No the dialog stays open for another name; this user gives up then.
        const WhenModal<QFileDialog> accept([](QFileDialog& dialog) {
            Accept(dialog);
            if (dialog.isVisible())
                dialog.reject();
        });
        EXPECT_EQ(filedialogs::Ask(nullptr, SaveReport()), c.expected);
        EXPECT_EQ(asked, 1);
    }
}

TEST_F(FileDialogTest, ANameWithoutExtensionGetsTheOneOfTheSelectedFilter) {
    const QString csv = u"CSV File (*.csv)"_s;
    const QString html = u"HTML Files (*.htm)"_s;
    const Request exportReport{Kind::Save, u"Export Report as..."_s, Folder(),
                               {},         csv + u";;"_s + html,     {}};
    const struct {
        QString typed;
        QString filter;
        QString expected;
    } cases[] = {
        {u"links"_s, csv, u"links.csv"_s},      {u"links"_s, html, u"links.htm"_s},
        {u"links.htm"_s, csv, u"links.htm"_s},  {u"links.csv"_s, html, u"links.csv"_s},
        {u"links.txt"_s, html, u"links.txt"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + " with " + c.filter.toStdString());
        const WhenModal<QFileDialog> accept([&](QFileDialog& dialog) {
            dialog.selectNameFilter(c.filter);
            // Typed into the name box, as a user does (selectFile leaves a focused box alone).
            dialog.findChild<QLineEdit*>(u"fileNameEdit"_s)->setText(c.typed);
            Accept(dialog);
        });
        EXPECT_EQ(filedialogs::Ask(nullptr, exportReport), PathOf(c.expected));
    }
}

TEST_F(FileDialogTest, CancellingReturnsNothing) {
    const WhenModal<QFileDialog> cancel([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(filedialogs::Ask(nullptr, SaveReport()), QString());
}

TEST_F(FileDialogTest, AnInstalledPresenterAnswersInsteadOfADialog) {
    QWidget parent;
    std::vector<std::pair<QWidget*, Request>> asked;
    const filedialogs::Presenter before =
        filedialogs::SetPresenter([&asked](QWidget* p, const Request& r) {
            asked.emplace_back(p, r);
            return u"/chosen/report.hvk"_s;
        });

    EXPECT_EQ(filedialogs::Ask(&parent, SaveReport()), u"/chosen/report.hvk"_s);

    const filedialogs::Presenter ours = filedialogs::SetPresenter(before);
    EXPECT_FALSE(before) << "no presenter is installed outside tests";
    EXPECT_TRUE(ours) << "SetPresenter hands back the presenter it replaces";
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, &parent);
    EXPECT_EQ(asked[0].second, SaveReport());
}

} // namespace
