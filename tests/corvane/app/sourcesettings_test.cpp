// Where searches take their results, ranks and inbound-link counts from, as the settings
// file keeps them, and the Open PageRank key in the secret store.
#include "corvane/app/appsettings.h"
#include "corvane/app/sourcesettings.h"
#include "corvane/platform/secretstore.h"
#include "qtprinters.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray settingsBytes() {
    QFile file(SettingsFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeSettings(const QByteArray& text) {
    QDir().mkpath(QFileInfo(SettingsFilePath()).absolutePath());
    QFile file(SettingsFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

class SourceSettingsTest : public testing::Test {
protected:
    void SetUp() override { clean(); }
    void TearDown() override { clean(); }

private:
    static void clean() {
        QFile::remove(SettingsFilePath());
        secretstore::Remove(u"OpenPageRankKey"_s);
    }
};

TEST_F(SourceSettingsTest, AbsentOrUnknownChoicesAreTheClassicSourcesWithRobotsRespected) {
    EXPECT_EQ(LoadSourceSettings(), SourceSettings());
    EXPECT_TRUE(LoadSourceSettings().RespectRobotsTxt);
    EXPECT_TRUE(LoadSourceSettings().CheckInboundLinks());
    writeSettings("[General]\nSearchService=Bing\nPageRankService=searxng\n"
                  "InboundLinkCounts=never\nRespectRobotsTxt=maybe\n");
    EXPECT_EQ(LoadSourceSettings(), SourceSettings());
}

TEST_F(SourceSettingsTest, EveryChoiceIsStoredAsItsTextBesideTheSearchLimits) {
    AppSettings() = {};
    SaveSettings();
    SourceSettings chosen;
    chosen.SearchService = SourceSettings::SearXNG;
    chosen.SearXNGAddress = u"https://searx.example.org/base"_s;
    chosen.PageRankService = SourceSettings::OpenPageRank;
    chosen.InboundLinkCounts = SourceSettings::NotChecked;
    chosen.RespectRobotsTxt = false;
    SaveSourceSettings(chosen);
    EXPECT_EQ(LoadSourceSettings(), chosen);
    EXPECT_FALSE(LoadSourceSettings().CheckInboundLinks());

    const QByteArray text = settingsBytes();
    for (const char* line :
         {"[General]\n", "MaxRank=100\n", "SearchService=SearXNG\n",
          "SearXNGAddress=https://searx.example.org/base\n", "PageRankService=OpenPageRank\n",
          "InboundLinkCounts=NotChecked\n", "RespectRobotsTxt=False\n"})
        EXPECT_TRUE(text.contains(line)) << line << " in\n" << text.toStdString();
}

TEST_F(SourceSettingsTest, TheKeyLivesInTheSecretStoreOnly) {
    ASSERT_TRUE(WriteOpenPageRankKey(u"opr-5ecret"_s));
    SourceSettings chosen;
    chosen.PageRankService = SourceSettings::OpenPageRank;
    SaveSourceSettings(chosen);
    EXPECT_EQ(ReadOpenPageRankKey(), u"opr-5ecret"_s);
    EXPECT_FALSE(settingsBytes().contains("opr-5ecret"));
    ASSERT_TRUE(WriteOpenPageRankKey(QString()));
    EXPECT_EQ(ReadOpenPageRankKey(), QString());
}

struct ProblemCase {
    const char* name;
    QString searchService;
    QString address;
    QString pageRankService;
    QString key;
    SourceSettingsProblem::Entry entry;
};

class SourceSettingsCheck : public testing::TestWithParam<ProblemCase> {};

TEST_P(SourceSettingsCheck, NamesTheEntryToMend) {
    const ProblemCase& p = GetParam();
    SourceSettings s;
    s.SearchService = p.searchService;
    s.SearXNGAddress = p.address;
    s.PageRankService = p.pageRankService;
    const SourceSettingsProblem problem = CheckSourceSettings(s, p.key);
    EXPECT_EQ(problem.entry, p.entry);
    EXPECT_EQ(problem.message.isEmpty(), p.entry == SourceSettingsProblem::None);
}

const QString C = u"Classic"_s;
const QString S = u"SearXNG"_s;
const QString O = u"OpenPageRank"_s;

const ProblemCase kProblems[] = {
    {"ClassicNeedsNothing", C, u""_s, C, u""_s, SourceSettingsProblem::None},
    {"HttpsInstance", S, u"https://searx.example.org"_s, C, u""_s, SourceSettingsProblem::None},
    {"HttpInstanceOnTheLan", S, u"http://192.168.1.5:8888/"_s, C, u""_s,
     SourceSettingsProblem::None},
    {"NoAddress", S, u""_s, C, u""_s, SourceSettingsProblem::SearXNGAddress},
    {"AddressWithoutScheme", S, u"searx.example.org"_s, C, u""_s,
     SourceSettingsProblem::SearXNGAddress},
    {"AddressOfAnotherScheme", S, u"ftp://searx.example.org"_s, C, u""_s,
     SourceSettingsProblem::SearXNGAddress},
    {"KeyGiven", C, u""_s, O, u"k"_s, SourceSettingsProblem::None},
    {"NoKey", C, u""_s, O, u"  "_s, SourceSettingsProblem::OpenPageRankKey},
    {"AddressFirst", S, u""_s, O, u""_s, SourceSettingsProblem::SearXNGAddress},
};

INSTANTIATE_TEST_SUITE_P(Choices, SourceSettingsCheck, testing::ValuesIn(kProblems),
                         [](const testing::TestParamInfo<ProblemCase>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
