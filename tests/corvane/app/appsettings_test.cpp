#include "corvane/app/appsettings.h"
#include "corvane/platform/secretstore.h"

#include <functional>
#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

// Readable records in failure messages.
void PrintTo(const AppSettingsRecord& r, std::ostream* os) {
    *os << "{MaxRank " << r.MaxRank << ", MaxResults " << r.MaxResults << ", MaxThreads "
        << int(r.MaxThreads) << ", MinPR " << int(r.MinPR) << ", MinInboundLinks "
        << r.MinInboundLinks << ", CountOutbound " << r.CountOutbound << ", FromName \""
        << r.DefaultEmailFromName.toStdString() << "\", FromAddress \""
        << r.DefaultEmailFromAddress.toStdString() << "\", Server \""
        << r.DefaultSMTPServer.toStdString() << "\", Port \"" << r.DefaultSMTPPort.toStdString()
        << "\", User \"" << r.DefaultSMTPUser.toStdString() << "\", Password \""
        << r.DefaultSMTPPassword.toStdString() << "\"}";
}

namespace {

const QString kPasswordKey = u"DefaultSMTPPassword"_s;

QString ConfigFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/Corvane"_s;
}
QString SettingsPath() {
    return ConfigFolder() + u"/Corvane.conf"_s;
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// As if edited by hand. QSettings reads a file again only when its size or time changed;
// each edit gets a time of its own, as edits made one after the other by hand would.
void WriteSettingsFile(const QByteArray& contents) {
    static int edits = 0;
    ASSERT_TRUE(QDir().mkpath(ConfigFolder()));
    QFile file(SettingsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(contents), contents.size());
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600 + ++edits),
                                 QFileDevice::FileModificationTime));
}

// A record with every field away from its default.
AppSettingsRecord Changed() {
    AppSettingsRecord r;
    r.MaxRank = 2500;
    r.MaxResults = -7;
    r.MaxThreads = 255;
    r.MinPR = 0;
    r.MinInboundLinks = 2147483647;
    r.CountOutbound = true;
    r.DefaultEmailFromName = u"Smith, Jürgen"_s;
    r.DefaultEmailFromAddress = u"jurgen@example.com"_s;
    r.DefaultSMTPServer = u"smtp.example.com"_s;
    r.DefaultSMTPPort = u"587"_s;
    r.DefaultSMTPUser = u"jurgen"_s;
    r.DefaultSMTPPassword = u"p=ss wörd\n2"_s;
    return r;
}

class AppSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }

private:
    static void Clean() {
        QFile::remove(SettingsPath());
        secretstore::Remove(kPasswordKey);
        AppSettings() = {};
    }
};

TEST_F(AppSettingsTest, TheFirstRunGetsTheDefaults) {
    AppSettings() = Changed();
    LoadSettings();
    EXPECT_EQ(AppSettings(), AppSettingsRecord());
    EXPECT_EQ(AppSettings().MaxThreads, 1);
    EXPECT_EQ(AppSettings().DefaultSMTPPort, u"25"_s);
}

TEST_F(AppSettingsTest, EveryFieldRoundTrips) {
    AppSettings() = Changed();
    SaveSettings();
    AppSettings() = {};
    LoadSettings();
    EXPECT_EQ(AppSettings(), Changed());
}

TEST_F(AppSettingsTest, TheFileHoldsEveryFieldAsTextAndNoPassword) {
    AppSettings() = Changed();
    AppSettings().DefaultEmailFromName = u"Jurgen Smith"_s;
    SaveSettings();

    const QByteArray contents = Contents(SettingsPath());
    QStringList lines = QString::fromUtf8(contents).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.takeFirst(), u"[General]"_s);
    lines.sort();
    EXPECT_EQ(lines, (QStringList{
                         u"CountOutbound=True"_s,
                         u"DefaultEmailFromAddress=jurgen@example.com"_s,
                         u"DefaultEmailFromName=Jurgen Smith"_s,
                         u"DefaultSMTPPort=587"_s,
                         u"DefaultSMTPServer=smtp.example.com"_s,
                         u"DefaultSMTPUser=jurgen"_s,
                         u"MaxRank=2500"_s,
                         u"MaxResults=-7"_s,
                         u"MaxThreads=255"_s,
                         u"MinInboundLinks=2147483647"_s,
                         u"MinPR=0"_s,
                     }));
    EXPECT_FALSE(contents.contains("p=ss"));
    EXPECT_EQ(secretstore::Read(kPasswordKey), Changed().DefaultSMTPPassword);
}

TEST_F(AppSettingsTest, AnEmptyPasswordLeavesNoSecret) {
    AppSettings() = Changed();
    SaveSettings();
    AppSettings().DefaultSMTPPassword.clear();
    SaveSettings();
    EXPECT_EQ(secretstore::Read(kPasswordKey), std::nullopt);
}

TEST_F(AppSettingsTest, APasswordInAnOldFileMovesToTheSecretStore) {
    WriteSettingsFile("[General]\nDefaultSMTPUser=jurgen\nDefaultSMTPPassword=old secret\n");
    LoadSettings();
    EXPECT_EQ(AppSettings().DefaultSMTPPassword, u"old secret"_s);
    EXPECT_EQ(AppSettings().DefaultSMTPUser, u"jurgen"_s);
    EXPECT_EQ(secretstore::Read(kPasswordKey), u"old secret"_s);
    const QByteArray contents = Contents(SettingsPath());
    EXPECT_FALSE(contents.contains("DefaultSMTPPassword")) << contents.toStdString();
    EXPECT_FALSE(contents.contains("old secret")) << contents.toStdString();
    EXPECT_TRUE(contents.contains("DefaultSMTPUser=jurgen")) << contents.toStdString();
}

// Where the secret store refuses the password (its file may be read by others), it stays
// in the settings file and the caller hears so; once the store takes a password, the
// old one leaves the file.
TEST_F(AppSettingsTest, APasswordTheStoreRefusesStaysInTheFileUntilTheStoreTakesOne) {
    ASSERT_TRUE(secretstore::Write(u"unrelated"_s, u"x"_s)); // the secrets file exists
    const QString secrets = secretstore::FilePath();
    ASSERT_TRUE(QFile::setPermissions(secrets, QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ReadGroup | QFile::ReadOther));
    WriteSettingsFile("[General]\nDefaultSMTPPassword=old secret\n");
    EXPECT_FALSE(LoadSettings());
    EXPECT_EQ(AppSettings().DefaultSMTPPassword, u"old secret"_s);
    EXPECT_TRUE(Contents(SettingsPath()).contains("old secret"));

    ASSERT_TRUE(QFile::setPermissions(secrets, QFile::ReadOwner | QFile::WriteOwner));
    AppSettings().DefaultSMTPPassword = u"new secret"_s;
    SaveSettings();
    EXPECT_FALSE(Contents(SettingsPath()).contains("DefaultSMTPPassword"));
    EXPECT_EQ(secretstore::Read(kPasswordKey), u"new secret"_s);
    EXPECT_TRUE(LoadSettings());
    EXPECT_EQ(AppSettings().DefaultSMTPPassword, u"new secret"_s);
}

TEST_F(AppSettingsTest, HandEditedValuesOutsideTheirTypeTakeTheDefault) {
    using Expect = std::function<void(AppSettingsRecord&)>;
    const Expect unchanged = [](AppSettingsRecord&) {};
    const struct {
        const char* line;
        Expect expect; // applied to the defaults
    } cases[] = {
        {"MaxRank=abc", unchanged},
        {"MaxRank=3.5", unchanged},
        {"MaxRank=", unchanged},
        {"MaxRank=0x10", unchanged},
        {"MaxResults=2147483648", unchanged},
        {"MaxResults=-2147483648", [](AppSettingsRecord& r) { r.MaxResults = -2147483647 - 1; }},
        {"MaxThreads=300", unchanged},
        {"MaxThreads=-1", unchanged},
        {"MaxThreads=255", [](AppSettingsRecord& r) { r.MaxThreads = 255; }},
        {"MinPR=256", unchanged},
        {"MinPR=0", [](AppSettingsRecord& r) { r.MinPR = 0; }},
        {"MinInboundLinks=ten", unchanged},
        {"MinInboundLinks=12", [](AppSettingsRecord& r) { r.MinInboundLinks = 12; }},
        {"CountOutbound=yes", unchanged},
        {"CountOutbound=2", unchanged},
        {"CountOutbound=TRUE", [](AppSettingsRecord& r) { r.CountOutbound = true; }},
        {"CountOutbound=true", [](AppSettingsRecord& r) { r.CountOutbound = true; }},
        {"CountOutbound=1", [](AppSettingsRecord& r) { r.CountOutbound = true; }},
        {"DefaultSMTPPort=", [](AppSettingsRecord& r) { r.DefaultSMTPPort.clear(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        WriteSettingsFile(QByteArray("[General]\n") + c.line + '\n');
        AppSettings() = Changed();
        LoadSettings();
        AppSettingsRecord expected;
        c.expect(expected);
        EXPECT_EQ(AppSettings(), expected);
    }
}

TEST_F(AppSettingsTest, RestoringDefaultsResetsTheSearchFieldsOnly) {
    AppSettings() = Changed();
    RestoreDefaultSettings();

    AppSettingsRecord expected = Changed();
    expected.MaxRank = 100;
    expected.MaxResults = 100;
    expected.MaxThreads = 1;
    expected.MinPR = 3;
    expected.MinInboundLinks = 10;
    expected.CountOutbound = false;
    EXPECT_EQ(AppSettings(), expected);
    EXPECT_FALSE(QFile::exists(SettingsPath())) << "restoring writes nothing";
}

} // namespace
