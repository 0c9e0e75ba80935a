/*
 * Tests the failure log. SetAppPath picks the log folder, and AppPathWithSlash returns it ending
 * in exactly one slash. FinishFailedParse writes the failed page plus CRLF over any earlier log,
 * but only when the page holds "</html>" past its first character. It returns the message,
 * "Incomplete HTML", or, for a fault, the engine prefix, the fault and the log path. Each test
 * gets its own temporary folder, and TearDown clears the choice so later tests don't write there.
 */
#include "pagesift/failurelog.h"
#include "qtprinters.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace pagesift;

namespace {

class FailureLogTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        SetAppPath(folder_.path());
    }
    void TearDown() override { SetAppPath(QString()); }

    // The double slash comes from the folder's trailing slash plus the log name's leading slash.
    // This is the exact path FinishFailedParse reports.
    QString logPath() const { return folder_.path() + QStringLiteral("//test.log"); }
    QByteArray logBytes() const {
        QFile file(logPath());
        // "<no log>" compares unequal to any expected page, so a missing file shows up in the
        // failure output.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no log>");
    }

    const EngineLog log_{QStringLiteral("/test.log"), QStringLiteral("ParseTest() Error -> ")};
    QTemporaryDir folder_;
};

} // namespace

TEST_F(FailureLogTest, FolderEndsInOneSlash) {
    EXPECT_EQ(AppPathWithSlash(), folder_.path() + u'/');
    SetAppPath(folder_.path() + u'/');
    EXPECT_EQ(AppPathWithSlash(), folder_.path() + u'/');
}

TEST_F(FailureLogTest, ACompletePageGoesToTheLogAndKeepsTheMessage) {
    const QString page = QStringLiteral("<html>grün</HTML>");
    EXPECT_EQ(FinishFailedParse(page, log_, QStringLiteral("Unable to X!"), std::nullopt),
              "Unable to X!");
    // The page is written as UTF-8, with "ü" as two bytes.
    EXPECT_EQ(logBytes(), QStringLiteral("<html>grün</HTML>\r\n").toUtf8());

    FinishFailedParse(QStringLiteral("x</html>"), log_, QStringLiteral("again"), std::nullopt);
    // The second failure replaces the first page rather than appending to it.
    EXPECT_EQ(logBytes(), "x</html>\r\n");
}

TEST_F(FailureLogTest, AnIncompletePageIsNotLogged) {
    // "</html" lacks its ">", and "</html>" at the very start does not count as the page's end, so
    // none of these is written.
    for (const char* text : {"", "<html>no end", "</html>", "</html"}) {
        EXPECT_EQ(FinishFailedParse(QString::fromLatin1(text), log_, QStringLiteral("Unable to X!"),
                                    std::nullopt),
                  "Incomplete HTML")
            << text;
        EXPECT_FALSE(QFile::exists(logPath())) << text;
    }
}

// A fault names the log path even when the page was incomplete and nothing was written.
TEST_F(FailureLogTest, AFaultNamesItselfAndTheLogWhetherWrittenOrNot) {
    const QString expected = QStringLiteral("ParseTest() Error -> Overflow -> ") + logPath();
    EXPECT_EQ(
        FinishFailedParse(QStringLiteral("no end"), log_, QString(), QStringLiteral("Overflow")),
        expected);
    EXPECT_FALSE(QFile::exists(logPath()));
    EXPECT_EQ(
        FinishFailedParse(QStringLiteral("a</html>"), log_, QString(), QStringLiteral("Overflow")),
        expected);
    EXPECT_EQ(logBytes(), "a</html>\r\n");
}

TEST_F(FailureLogTest, AnUnwritableLogReachesTheCaller) {
    QFile blocker(folder_.path() + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    // A file used as the folder makes the write fail, and LogWriteError is thrown instead of a
    // message being returned.
    SetAppPath(blocker.fileName());
    EXPECT_THROW(
        FinishFailedParse(QStringLiteral("a</html>"), log_, QStringLiteral("m"), std::nullopt),
        LogWriteError);
}

// With no folder chosen, the logs go either beside libpagesift.so or into a "pagesift" folder in
// the generic cache.
TEST_F(FailureLogTest, WithoutAChoiceTheLogsGoBesideTheLibraryOrToTheCache) {
    SetAppPath(QString());
    const QString folder = AppPathWithSlash();
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                          QStringLiteral("/pagesift/");
    EXPECT_TRUE(folder == cache || QFile::exists(folder + QStringLiteral("libpagesift.so")))
        << folder.toStdString();
}
