#include "corvane/platform/secretstore.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QString SecretsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/Corvane/secrets"_s;
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SecretStoreTest : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(SecretsPath()); }
    void TearDown() override { QFile::remove(SecretsPath()); }
};

TEST_F(SecretStoreTest, ValuesRoundTripThroughTheFallbackFile) {
    const QString values[] = {
        u"hunter2"_s,
        u"a=b==c"_s,
        u"first line\nsecond line\r\n"_s,
        u"Grüße – пароль – 密码 – 🔑"_s,
        u"  spaces, %41 and \\ backslash  "_s,
    };
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        ASSERT_TRUE(secretstore::Write(u"SMTP=password\n"_s, value));
        ASSERT_TRUE(secretstore::Write(u"Other"_s, u"other value"_s));
        EXPECT_EQ(secretstore::Read(u"SMTP=password\n"_s), value);
        EXPECT_EQ(secretstore::Read(u"Other"_s), u"other value"_s);
    }
    EXPECT_TRUE(QFile::exists(SecretsPath()));
    EXPECT_EQ(secretstore::Read(u"Absent"_s), std::nullopt);
}

TEST_F(SecretStoreTest, TheFileIsReadableByItsOwnerOnly) {
    ASSERT_TRUE(secretstore::Write(u"DefaultSMTPPassword"_s, u"hunter2"_s));
    ASSERT_TRUE(secretstore::Write(u"DefaultSMTPPassword"_s, u"hunter3"_s));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(SecretsPath()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST_F(SecretStoreTest, AFileOthersMayReadIsNeitherReadNorOverwritten) {
    for (const mode_t mode : {0644, 0640, 0604, 0602}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(secretstore::Write(u"DefaultSMTPPassword"_s, u"hunter2"_s));
        ASSERT_EQ(::chmod(QFile::encodeName(SecretsPath()).constData(), mode), 0);
        const QByteArray before = Contents(SecretsPath());

        EXPECT_EQ(secretstore::Read(u"DefaultSMTPPassword"_s), std::nullopt);
        EXPECT_FALSE(secretstore::Write(u"DefaultSMTPPassword"_s, u"hunter3"_s));
        EXPECT_FALSE(secretstore::Remove(u"DefaultSMTPPassword"_s));
        EXPECT_EQ(Contents(SecretsPath()), before);
        QFile::remove(SecretsPath());
    }
}

TEST_F(SecretStoreTest, RemoveAndAnEmptyValueDeleteOnlyThatKey) {
    ASSERT_TRUE(secretstore::Write(u"First"_s, u"one"_s));
    ASSERT_TRUE(secretstore::Write(u"Second"_s, u"two"_s));
    ASSERT_TRUE(secretstore::Write(u"Third"_s, u"three"_s));

    EXPECT_TRUE(secretstore::Remove(u"First"_s));
    EXPECT_TRUE(secretstore::Write(u"Second"_s, QString()));
    EXPECT_TRUE(secretstore::Remove(u"Never stored"_s));

    EXPECT_EQ(secretstore::Read(u"First"_s), std::nullopt);
    EXPECT_EQ(secretstore::Read(u"Second"_s), std::nullopt);
    EXPECT_EQ(secretstore::Read(u"Third"_s), u"three"_s);
    EXPECT_FALSE(Contents(SecretsPath()).contains("one"));
}

TEST_F(SecretStoreTest, WithoutAKeyringNoCallWaits) {
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(secretstore::Write(u"Key"_s, u"value"_s));
        ASSERT_TRUE(secretstore::Read(u"Key"_s));
        ASSERT_TRUE(secretstore::Remove(u"Key"_s));
    }
    EXPECT_LT(clock.elapsed(), secretstore::kKeyringTimeout.count() / 3);
}

} // namespace
