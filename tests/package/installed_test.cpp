// The Debian package as installed: unpacked into a folder (CORVANE_INSTALLED_ROOT), its
// programs run from there and find their parts there, nothing from the build tree.
// scripts/check-package runs this program; ctest does not (it needs the package).
#include "fernwick/crawler/crawlertest.h"
#include "qtprinters.h"
#include "support/savedreport.h"
#include "support/waiting.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

QString Installed(const QString& path) {
    return qEnvironmentVariable("CORVANE_INSTALLED_ROOT") + path;
}

class InstalledPackage : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFileInfo(Installed(u"/usr/bin/corvane"_s)).isExecutable())
            << "CORVANE_INSTALLED_ROOT names no folder with the package unpacked";
    }
};

TEST_F(InstalledPackage, TheCrawlerRunsASearchAgainstTheSimulatedWeb) {
    SimWeb web(Scenario(R"({
      "search": {"blue widgets": {"results": [
        {"url": "http://www.a.example/"}, {"url": "http://www.b.example/"}]}},
      "sites": {"www.a.example": {"rank": 5, "links": 1230},
                "www.b.example": {"rank": 2, "links": 5000}}})"));
    web.useAsSystemProxy();
    // Page ranks come from the installed page-rank library beside the crawler, its parse
    // library through its RUNPATH.
    CrawlerUnderTest c(Installed(u"/usr/libexec/corvane/fernwick"_s));
    c.crawler->SetKeyWord(u"blue widgets"_s);
    c.crawler->SetMaxGoogleRank(100);
    c.crawler->SetMinPageRank(4);
    c.crawler->SetMinLinks(100);
    c.crawler->StartCrawl();
    ASSERT_TRUE(WaitUntil([&] { return c.owner.Finished(); }));
    EXPECT_EQ(c.owner.calls, (QStringList{GoodResult(u"http://www.a.example/"_s, 5, 1,
                                                     u"blue widgets"_s, 1230, -1),
                                          u"OnComplete"_s}));
}

TEST_F(InstalledPackage, TheProgramOpensAReportNamedOnItsCommandLine) {
    // A report whose name begins with "-" and holds spaces, in the working folder.
    const SavedReport saved(u"-partners of mine.hvk"_s);
    ASSERT_TRUE(QFileInfo(saved.path()).isFile());

    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"LD_LIBRARY_PATH"_s);
    environment.insert(u"HOME"_s, home.path());
    environment.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u".config"_s));
    environment.insert(u"XDG_DATA_HOME"_s, home.filePath(u".local/share"_s));
    environment.insert(u"XDG_CACHE_HOME"_s, home.filePath(u".cache"_s));
    environment.insert(u"XDG_DATA_DIRS"_s, Installed(u"/usr/share"_s));
    environment.insert(u"PATH"_s, Installed(u"/usr/bin:"_s) + environment.value(u"PATH"_s));
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"QT_LOGGING_RULES"_s, u"corvane.startup.info=true"_s);
    QProcess corvane;
    corvane.setProcessEnvironment(environment);
    corvane.setWorkingDirectory(saved.folder());
    corvane.start(Installed(u"/usr/bin/corvane"_s),
                  {u"--"_s, u"-partners"_s, u"of"_s, u"mine.hvk"_s});
    corvane.closeWriteChannel();
    QString log;
    const bool opened = WaitUntil([&] {
        log += QString::fromLocal8Bit(corvane.readAllStandardError());
        return log.contains(u"opened report"_s) || corvane.state() == QProcess::NotRunning;
    });
    corvane.kill();
    corvane.waitForFinished();
    ASSERT_TRUE(opened) << log.toStdString();

    EXPECT_TRUE(log.contains(u"crawler program: "_s +
                             QDir::cleanPath(Installed(u"/usr/libexec/corvane/fernwick"_s)) +
                             u'\n'))
        << log.toStdString();
    EXPECT_TRUE(log.contains(u"opened report -partners of mine.hvk: 1 results\n"_s))
        << log.toStdString();
    // The installed desktop entry opens reports with this program: nothing for the user.
    EXPECT_FALSE(QFileInfo::exists(home.filePath(u".local/share/applications/corvane.desktop"_s)));
    EXPECT_TRUE(QFileInfo(home.filePath(u".local/share/Corvane/Reports"_s)).isDir());
}

} // namespace
