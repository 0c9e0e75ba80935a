#include "helvick/loader/googleranklibrary.h"
#include "qtprinters.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kQueryHead = u"http://toolbarqueries.google.com/tbr?client=navclient-auto&ch="_s;

} // namespace

TEST(GoogleRankLibrary, TheBuiltLibraryAnswersWithTheQueryAddress) {
    const GoogleRankLibrary library(QStringLiteral(HELVICK_FOLDER));
    const struct {
        QString address;
        QString query;
    } cases[] = {
        {u"http://www.x.com/page.html?a=1"_s,
         kQueryHead + u"c92944dc&features=Rank&q=info:http://www.x.com/page.html?a=1"_s},
        // The address reaches the routine as UTF-8 bytes.
        {u"http://bücher.de/ü"_s,
         kQueryHead + u"65b8c525&features=Rank&q=info:http://b%C3%BCcher.de/%C3%BC"_s},
    };
    for (const auto& c : cases) {
        const RankQueryAddress result = library.QueryAddress(c.address);
        EXPECT_TRUE(result.Succeeded()) << result.error.toStdString();
        EXPECT_EQ(result.address, c.query);
    }
    // A query that fills the buffer ends at the routine's NUL, not at the buffer's end.
    EXPECT_EQ(library.QueryAddress(QString(3000, u'a')).address.size(), 1023);
}

TEST(GoogleRankLibrary, AFolderWithoutALoadableLibrarySaysWhichLibraryCannotBeLoaded) {
    const struct {
        const char* what;
        QByteArray fileContent; // empty: no file at all
        QString reason;         // empty: any reason the system gives
    } cases[] = {
        {"no library in the folder", QByteArray(), u"there is no such file"_s},
        {"a file that is not a library", "not a shared object\n", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath(u"libhelvick.so"_s);
        if (!c.fileContent.isEmpty()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.fileContent);
        }

        const GoogleRankLibrary library(folder.path());
        const QString prefix = u"the page-rank library "_s + path + u" cannot be loaded: "_s;
        for (int call = 0; call < 2; ++call) {
            const RankQueryAddress result = library.QueryAddress(u"http://www.x.com/"_s);
            EXPECT_FALSE(result.Succeeded());
            EXPECT_TRUE(result.address.isEmpty());
            if (c.reason.isEmpty()) {
                EXPECT_TRUE(result.error.startsWith(prefix)) << result.error.toStdString();
                EXPECT_GT(result.error.size(), prefix.size()) << "the reason is missing";
            } else {
                EXPECT_EQ(result.error, prefix + c.reason);
            }
        }
    }
}

TEST(GoogleRankLibrary, ALibraryWithoutTheRoutineSaysSo) {
    const QString folder = QStringLiteral(HELVICK_WITHOUT_ROUTINE_FOLDER);
    const GoogleRankLibrary library(folder);
    const RankQueryAddress result = library.QueryAddress(u"http://www.x.com/"_s);
    EXPECT_FALSE(result.Succeeded());
    EXPECT_TRUE(result.address.isEmpty());
    EXPECT_EQ(result.error, u"the page-rank library "_s + folder +
                                u"/libhelvick.so has no routine GetGoogleRank"_s);
}
