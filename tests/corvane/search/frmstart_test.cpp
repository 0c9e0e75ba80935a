// The search window driven by its controls: limits shown and checked, settings saved and
// restored, and the job list it hands over.
#include "corvane/app/appsettings.h"
#include "corvane/search/frmstart.h"
#include "qtprinters.h"
#include "support/scriptedprompts.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using messageboxes::Answer;
using messageboxes::Icon;

namespace {

// The settings file the tests read directly, under the user's generic config location. Comparing
// its bytes before and after an action shows whether that action wrote the settings.
QString settingsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/Corvane/Corvane.conf"_s;
}

// Gives the whole file, or an empty array when it cannot be opened. A missing file and an
// unchanged file therefore both compare equal to the snapshot taken before.
QByteArray settingsBytes() {
    QFile file(settingsFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SearchWindow : public testing::Test {
protected:
    // Deleting the file before LoadSettings makes each test start from the built-in defaults. The
    // window is created after loading, so its boxes show those values.
    void SetUp() override {
        QFile::remove(settingsFile());
        LoadSettings();
        window_ = std::make_unique<frmStart>();
        window_->show();
        window_->activateWindow();
        // The later hasFocus checks only hold if the window is active. Otherwise a control given
        // focus would still report none.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }

    // Looks a control up by its object name. If it is missing, the test gets a non-fatal failure
    // that carries the name.
    template <typename Control> Control* control(const char* name) {
        auto* found = window_->findChild<Control*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QLineEdit* box(const char* name) { return control<QLineEdit>(name); }
    void click(const char* button) { control<QPushButton>(button)->click(); }
    // Replaces the whole keyword text instead of adding to it.
    void type(const QString& keywords) {
        control<QPlainTextEdit>("txtKeywords")->setPlainText(keywords);
    }

    // The limits boxes in their order: results, position, threads, page rank, links.
    void fill(const QStringList& values) {
        const char* names[] = {"txtMaxResults", "txtMaxPosition", "txtMaxThreads", "txtMinPageRank",
                               "txtMinLinks"};
        // values must hold at least five entries, and entry i goes into names[i].
        for (int i = 0; i < 5; ++i)
            box(names[i])->setText(values[i]);
    }

    std::unique_ptr<frmStart> window_;
};

TEST_F(SearchWindow, ShowsItsCaptionAndTheStoredLimits) {
    // The caption is built from the major and minor version macros.
    EXPECT_EQ(
        window_->windowTitle(),
        u"Corvane %1.%2 - Define Search"_s.arg(CORVANE_VERSION_MAJOR).arg(CORVANE_VERSION_MINOR));
    // First run: the built-in defaults, not the boxes' own design texts.
    EXPECT_EQ(box("txtMaxResults")->text(), u"100"_s);
    EXPECT_EQ(box("txtMaxPosition")->text(), u"100"_s);
    EXPECT_EQ(box("txtMaxThreads")->text(), u"1"_s);
    EXPECT_EQ(box("txtMinPageRank")->text(), u"3"_s);
    EXPECT_EQ(box("txtMinLinks")->text(), u"10"_s);
    EXPECT_FALSE(control<QCheckBox>("chkOutBound")->isChecked());
    EXPECT_EQ(control<QCheckBox>("chkOutBound")->text(), u"Count/Show Outbound Links"_s);
    // maxLength limits what can be typed: two characters for threads and five for links.
    EXPECT_EQ(box("txtMaxThreads")->maxLength(), 2);
    EXPECT_EQ(box("txtMinLinks")->maxLength(), 5);
    EXPECT_EQ(control<QPushButton>("cmdStart")->text(), u"&Start Search"_s);
}

// One refused input: the five box texts, the box that should have focus afterwards and the message
// that should be shown.
struct InvalidCase {
    QStringList values; // results, position, threads, page rank, links
    const char* box;
    QString message;
};

TEST_F(SearchWindow, RefusesEachInvalidLimitWithItsMessageAndFocus) {
    const QString results = u"Please enter a number between 0 (unlimited) and 99999 to continue!"_s;
    const QString position = u"Please enter a number between 0 (no max) and 99999 to continue!"_s;
    const QString threads = u"Please enter a number between 1 and 10 to continue!"_s;
    const QString rank = u"Please enter a number between 0 and 10 to continue!"_s;
    const QString links = u"Please enter a number between 0 and 99999 to continue!"_s;
    // Each case changes a single box from otherwise valid values. Empty, negative, non-numeric,
    // exponent and blank texts are all refused, and so are threads outside 1 to 10 and a rank
    // above 10.
    const InvalidCase cases[] = {
        {{u""_s, u"100"_s, u"1"_s, u"3"_s, u"10"_s}, "txtMaxResults", results},
        {{u"-1"_s, u"100"_s, u"1"_s, u"3"_s, u"10"_s}, "txtMaxResults", results},
        {{u"100"_s, u"abc"_s, u"1"_s, u"3"_s, u"10"_s}, "txtMaxPosition", position},
        {{u"100"_s, u"100"_s, u"0"_s, u"3"_s, u"10"_s}, "txtMaxThreads", threads},
        {{u"100"_s, u"100"_s, u"11"_s, u"3"_s, u"10"_s}, "txtMaxThreads", threads},
        {{u"100"_s, u"100"_s, u"2"_s, u"11"_s, u"10"_s}, "txtMinPageRank", rank},
        {{u"100"_s, u"100"_s, u"2"_s, u"3"_s, u"1e3"_s}, "txtMinLinks", links},
        {{u"100"_s, u"100"_s, u"2"_s, u"3"_s, u" "_s}, "txtMinLinks", links},
        // The first failure is the one reported.
        {{u"x"_s, u"x"_s, u"x"_s, u"x"_s, u"x"_s}, "txtMaxResults", results},
    };
    // Taken before any click, so that the final comparison proves neither Start nor Save wrote the
    // settings file.
    const QByteArray before = settingsBytes();
    QSignalSpy started(window_.get(), &frmStart::SearchRequested);
    // Valid phrases are set once, so that only the limits can fail.
    type(u"blue widgets"_s);
    for (const InvalidCase& c : cases) {
        fill(c.values);
        {
            // Two prompts are expected because each case is submitted twice, first by Start and
            // then by Save, and both buttons must give the same message and title.
            ScriptedPrompts prompts;
            prompts.Expect({c.message, u"Invalid Entry"_s, Icon::Critical}, Answer::Ok);
            prompts.Expect({c.message, u"Invalid Entry"_s, Icon::Critical}, Answer::Ok);
            click("cmdStart");
            EXPECT_TRUE(box(c.box)->hasFocus()) << c.box;
            // Moving focus away between the clicks proves that Save itself puts focus back on the
            // failing box.
            box("txtMaxResults")->setFocus();
            click("cmdSave");
            EXPECT_TRUE(box(c.box)->hasFocus()) << c.box;
        }
    }
    EXPECT_EQ(started.count(), 0);
    EXPECT_EQ(settingsBytes(), before);
}

TEST_F(SearchWindow, RefusesASearchWithoutPhrases) {
    // Empty text, spaces only and blank lines all count as having no phrases.
    for (const QString& keywords : {u""_s, u"   "_s, u"\n \n\n"_s}) {
        type(keywords);
        ScriptedPrompts prompts;
        prompts.Expect({u"Please input some keywords to start your search!"_s, u"Input Required!"_s,
                        Icon::Critical},
                       Answer::Ok);
        // The results box is invalid too, yet only the keyword prompt is scripted, so the phrases
        // must be checked before the limits.
        fill({u"x"_s, u"100"_s, u"1"_s, u"3"_s, u"10"_s}); // the phrases are checked first
        // Focus starts elsewhere, so the final check shows the window moves focus to the keyword
        // box.
        box("txtMaxResults")->setFocus();
        click("cmdStart");
        EXPECT_TRUE(control<QPlainTextEdit>("txtKeywords")->hasFocus());
    }
}

TEST_F(SearchWindow, StartsWithThePhrasesAsJobsAndTheLimitsAsTyped) {
    QList<SearchJob> jobs;
    SearchLimits limits;
    int requests = 0;
    // The lambda copies what the signal carries. The counter shows exactly one request was made.
    QObject::connect(window_.get(), &frmStart::SearchRequested,
                     [&](const QList<SearchJob>& j, const SearchLimits& l) {
                         jobs = j;
                         limits = l;
                         ++requests;
                     });
    type(u"blue widgets\n\n   \nwww.partner.com\nLink:http://x.example/ "_s);
    // Ties round to even, so 24.5 becomes 24 and 10.5 becomes 10. A position limit of 250 gives a
    // last page of 2.
    fill({u"24.5"_s, u"250"_s, u"2"_s, u"3"_s, u"10.5"_s}); // never saved; halves go to even
    control<QCheckBox>("chkOutBound")->setChecked(true);
    click("cmdStart");

    ASSERT_EQ(requests, 1);
    ASSERT_EQ(jobs.size(), 3);
    const QStringList phrases{jobs[0].KeyWord, jobs[1].KeyWord, jobs[2].KeyWord};
    EXPECT_EQ(phrases, (QStringList{u"blue widgets"_s, u"link:www.partner.com"_s,
                                    u"Link:http://x.example/ "_s}));
    EXPECT_EQ(jobs[1].LastPage, 2);
    // The outbound checkbox is copied onto the jobs; the test checks it on the last job.
    EXPECT_TRUE(jobs[2].CountOutbound);
    EXPECT_EQ(limits.maxResults, 24);
    EXPECT_EQ(limits.maxPosition, 250);
    EXPECT_EQ(limits.maxThreads, 2);
    EXPECT_EQ(limits.minPageRank, 3);
    EXPECT_EQ(limits.minLinks, 10);
}

TEST_F(SearchWindow, SavesTheLimitsAsTheUsersDefaults) {
    // Values at the edges of the accepted ranges: position 0, threads 10, rank 0 and links 99999.
    fill({u"500"_s, u"0"_s, u"10"_s, u"0"_s, u"99999"_s});
    control<QCheckBox>("chkOutBound")->setChecked(true);
    {
        ScriptedPrompts prompts;
        prompts.Expect({u"Configuration saved!"_s, u"Saved"_s, Icon::Information}, Answer::Ok);
        click("cmdSave");
    }
    // Resetting the in-memory record before loading makes the checks read the values back from the
    // file, not from what Save left in memory.
    AppSettings() = AppSettingsRecord();
    LoadSettings();
    EXPECT_EQ(AppSettings().MaxResults, 500);
    EXPECT_EQ(AppSettings().MaxRank, 0);
    EXPECT_EQ(AppSettings().MaxThreads, 10);
    EXPECT_EQ(AppSettings().MinPR, 0);
    EXPECT_EQ(AppSettings().MinInboundLinks, 99999);
    EXPECT_TRUE(AppSettings().CountOutbound);

    // A window created after the save shows the saved thread limit in its box.
    frmStart another;
    EXPECT_EQ(another.findChild<QLineEdit*>(u"txtMaxThreads"_s)->text(), u"10"_s);
}

TEST_F(SearchWindow, RestoreDefaultsClearsThePhrasesAndStoresTheBuiltInLimits) {
    // A field outside the search limits is set only in memory. Finding it in the file later shows
    // that Restore Defaults writes the whole record and keeps that field.
    AppSettings().DefaultSMTPServer = u"mail.example"_s;
    type(u"blue widgets"_s);
    fill({u"500"_s, u"700"_s, u"9"_s, u"0"_s, u"5"_s});
    control<QCheckBox>("chkOutBound")->setChecked(true);
    // Focus starts on a limits box, so the check below shows Restore Defaults moves it to the
    // keyword box.
    box("txtMinLinks")->setFocus();
    click("cmdDefaults");

    EXPECT_EQ(control<QPlainTextEdit>("txtKeywords")->toPlainText(), QString());
    EXPECT_TRUE(control<QPlainTextEdit>("txtKeywords")->hasFocus());
    EXPECT_EQ(box("txtMaxResults")->text(), u"100"_s);
    EXPECT_EQ(box("txtMaxPosition")->text(), u"100"_s);
    EXPECT_EQ(box("txtMaxThreads")->text(), u"1"_s);
    EXPECT_EQ(box("txtMinPageRank")->text(), u"3"_s);
    EXPECT_EQ(box("txtMinLinks")->text(), u"10"_s);
    EXPECT_FALSE(control<QCheckBox>("chkOutBound")->isChecked());
    const QByteArray stored = settingsBytes();
    // These checks read the stored file text as key=value lines, not the in-memory record.
    EXPECT_TRUE(stored.contains("MaxThreads=1")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("DefaultSMTPServer=mail.example")) << stored.toStdString();
}

TEST_F(SearchWindow, TheKeywordBoxHoldsAtMost5000Characters) {
    // 6000 characters set in one go are cut to 5000.
    type(QString(6000, u'a'));
    EXPECT_EQ(control<QPlainTextEdit>("txtKeywords")->toPlainText().size(), 5000);
}

} // namespace
