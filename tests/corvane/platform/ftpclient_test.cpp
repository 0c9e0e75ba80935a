// The FTP client against a real FTP server (pyftpdlib) on loopback: login, folders, listing,
// uploads, the failures a user meets (wrong password, no server, a server that never
// answers) and TLS.
#include "corvane/platform/ftpclient.h"
#include "support/ftpserver.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

FtpClient::Failure ConnectTo(FtpClient& client, const FtpServer& server) {
    return client.Connect(server.Host(), server.Port(), FtpServer::User(), FtpServer::Password());
}

TEST(FtpClientTest, MovesBetweenFoldersListsThemAndUploadsFilesByteForByte) {
    FtpServer server;
    QDir(server.Root()).mkpath(u"public html/links"_s);
    QDir(server.Root()).mkpath(u"logs"_s);
    QTemporaryDir local;
    QByteArray binary;
    for (int i = 0; i < 70000; ++i)
        binary += static_cast<char>(i % 256);
    const QString page = WriteFile(local, u"page.htm"_s, "<p>a</p>\r\n<p>b</p>\n");
    const QString image = WriteFile(local, u"image.gif"_s, binary);

    FtpClient client;
    ASSERT_EQ(ConnectTo(client, server), std::nullopt);
    EXPECT_EQ(client.ChangeDir(u"public html"_s), std::nullopt);
    EXPECT_EQ(client.ChangeDir(u"links"_s), std::nullopt);
    EXPECT_EQ(client.CurrentDir(), u"public html/links/"_s);
    EXPECT_EQ(client.PutFile(u"links-1.htm"_s, page), std::nullopt);

    EXPECT_EQ(client.MakeDir(u"/public html/links/img/"_s), std::nullopt);
    EXPECT_NE(client.MakeDir(u"/public html/links/img/"_s), std::nullopt); // exists already
    EXPECT_EQ(client.ChangeDir(u"/public html/links/img/"_s), std::nullopt);
    EXPECT_EQ(client.PutFile(u"my image.gif"_s, image), std::nullopt);
    EXPECT_EQ(ReadAll(server.Root() + u"/public html/links/links-1.htm"_s), ReadAll(page));
    EXPECT_EQ(ReadAll(server.Root() + u"/public html/links/img/my image.gif"_s), binary);

    const QString listFile = local.filePath(u"test.lst"_s);
    EXPECT_EQ(client.ChangeDir(u"/"_s), std::nullopt);
    ASSERT_EQ(client.ListToFile(listFile), std::nullopt);
    const QByteArray listing = ReadAll(listFile);
    const QList<QByteArray> lines = listing.split('\n');
    EXPECT_EQ(lines.size(), 3) << listing.toStdString(); // two entries, each ending in CR LF
    EXPECT_TRUE(listing.endsWith("\r\n"));
    EXPECT_TRUE(listing.contains(" public html\r\n")) << listing.toStdString();
    EXPECT_TRUE(listing.contains(" logs\r\n")) << listing.toStdString();
    client.Quit();
}

TEST(FtpClientTest, ReportsWhatWentWrongWithTheServersOwnWords) {
    FtpServer server;
    FtpClient client;
    ASSERT_EQ(ConnectTo(client, server), std::nullopt);
    const FtpClient::Failure missing = client.ChangeDir(u"no such folder"_s);
    ASSERT_TRUE(missing.has_value());
    EXPECT_FALSE(missing->isEmpty());
    EXPECT_EQ(client.CurrentDir(), QString()); // a failed change leaves the folder as it was

    QTemporaryDir local;
    EXPECT_TRUE(client.PutFile(u"x.htm"_s, local.filePath(u"absent.htm"_s)).has_value());
    QDir(server.Root()).mkpath(u"taken.htm"_s); // a folder where the file should go
    const QString page = WriteFile(local, u"taken.htm"_s, "x");
    EXPECT_TRUE(client.PutFile(u"taken.htm"_s, page).has_value());
    // The session goes on after a failure.
    EXPECT_EQ(client.PutFile(u"free.htm"_s, page), std::nullopt);
}

TEST(FtpClientTest, LoginFailuresComeBackAsDescriptions) {
    FtpServer server;
    quint16 freePort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        freePort = probe.serverPort();
    }
    const struct {
        const char* what;
        QString server;
        QString port;
        QString password;
    } cases[] = {
        {"wrong password", server.Host(), server.Port(), u"wrong"_s},
        {"no server on the port", server.Host(), QString::number(freePort), FtpServer::Password()},
        {"port beyond 65535", server.Host(), u"65536"_s, FtpServer::Password()},
        {"not a host name", u"bad host/x"_s, server.Port(), FtpServer::Password()},
    };
    for (const auto& c : cases) {
        FtpClient client;
        const FtpClient::Failure failure =
            client.Connect(c.server, c.port, FtpServer::User(), c.password);
        ASSERT_TRUE(failure.has_value()) << c.what;
        EXPECT_FALSE(failure->isEmpty()) << c.what;
        EXPECT_TRUE(client.ChangeDir(u"/"_s).has_value()) << c.what; // not connected
    }
}

TEST(FtpClientTest, AServerThatNeverAnswersEndsInATimeOut) {
    QTcpServer silent; // accepts connections (the kernel does) and never greets
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    FtpClient client(FtpClient::Timeouts{1s, 1s, 1s});
    const FtpClient::Failure failure =
        client.Connect(u"127.0.0.1"_s, QString::number(silent.serverPort()), u"user"_s, u"pw"_s);
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->contains(u"timed out"_s, Qt::CaseInsensitive) ||
                failure->contains(u"timeout"_s, Qt::CaseInsensitive))
        << failure->toStdString();
}

// A server offering TLS with a certificate nobody vouches for: the login fails, and the
// password never crosses the wire, neither in the clear nor over the unverified channel.
TEST(FtpClientTest, AServerOfferingTlsNeverGetsThePasswordInTheClear) {
    QTemporaryDir keys;
    const QString pem = keys.filePath(u"server.pem"_s);
    QProcess openssl;
    openssl.start(u"openssl"_s, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s,
                                 u"-days"_s, u"2"_s, u"-subj"_s, u"/CN=127.0.0.1"_s, u"-keyout"_s,
                                 pem, u"-out"_s, keys.filePath(u"cert.pem"_s)});
    ASSERT_TRUE(openssl.waitForFinished(60000)) << "openssl did not run";
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    QFile key(pem);
    ASSERT_TRUE(key.open(QIODevice::Append));
    key.write(ReadAll(keys.filePath(u"cert.pem"_s)));
    key.close();

    FtpServer server(FtpServer::Options{pem});
    FtpClient client;
    const FtpClient::Failure failure = ConnectTo(client, server);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(server.Passwords(), QStringList());
}

TEST(FtpClientTest, AServerWithoutTlsGetsTheLoginAsUsual) {
    FtpServer server;
    FtpClient client;
    ASSERT_EQ(ConnectTo(client, server), std::nullopt);
    EXPECT_EQ(server.Passwords(), QStringList{u"PASS clear"_s});
}

} // namespace
