#include "imapserver.h"

#include "smtpserver.h"

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kStartTimeoutMs = 10000;
constexpr int kExitTimeoutMs = 5000;
constexpr int kPollMs = 10;

// A port no one listens on now (the server takes it a moment later).
quint16 FreePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        throw std::runtime_error("no free loopback port");
    return probe.serverPort();
}

struct Account {
    QString name;
    uid_t uid;
    gid_t gid;
};

Account AccountOf(uid_t uid) {
    const passwd* entry = getpwuid(uid);
    if (entry == nullptr)
        throw std::runtime_error("the user running the tests has no name");
    return {QString::fromLocal8Bit(entry->pw_name), entry->pw_uid, entry->pw_gid};
}

// Dovecot runs neither its login nor its mail processes as root.
Account UnprivilegedAccount() {
    if (getuid() != 0)
        return AccountOf(getuid());
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr)
        throw std::runtime_error("running as root, and there is no user \"nobody\"");
    return AccountOf(nobody->pw_uid);
}

QString GroupName(gid_t gid) {
    const group* entry = getgrgid(gid);
    if (entry == nullptr)
        throw std::runtime_error("the group running the tests has no name");
    return QString::fromLocal8Bit(entry->gr_name);
}

void WriteFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace

ImapTestServer::ImapTestServer(const Options& options) {
    if (!folder_.isValid())
        fail(u"cannot create a temporary folder"_s);
    writeConfiguration(options);
    const QString dovecot = QStandardPaths::findExecutable(
        u"dovecot"_s, {u"/usr/sbin"_s, u"/usr/local/sbin"_s, u"/usr/bin"_s});
    if (dovecot.isEmpty())
        fail(u"dovecot is not installed (Debian package dovecot-imapd)"_s);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // Dovecot and the processes it starts form a group of their own, ended together.
    process_.setChildProcessModifier([] { setpgid(0, 0); });
    process_.start(dovecot, {u"-F"_s, u"-c"_s, folder_.filePath(u"dovecot.conf"_s)});
    if (!process_.waitForStarted(kStartTimeoutMs))
        fail(u"cannot run "_s + dovecot);
    if (!waitUntilListening())
        fail(u"Dovecot did not start listening"_s);
}

ImapTestServer::~ImapTestServer() {
    // Dovecot's own shutdown waits seconds for its processes; its scratch folder goes away
    // with this object, so the whole group is ended at once.
    if (process_.state() != QProcess::NotRunning)
        ::kill(-pid_t(process_.processId()), SIGKILL);
    process_.waitForFinished(kExitTimeoutMs);
}

void ImapTestServer::writeConfiguration(const Options& options) {
    const Account owner = AccountOf(getuid());
    const Account mail = UnprivilegedAccount();
    const QString root = folder_.path();
    maildir_ = folder_.filePath(u"Maildir"_s);
    for (const char* sub : {"cur", "new", "tmp"})
        if (!QDir().mkpath(maildir_ + u'/' + QLatin1StringView(sub)))
            fail(u"cannot create the Maildir"_s);
    // The mail processes reach the Maildir through the scratch folder.
    chmod(root.toLocal8Bit().constData(), 0755);
    if (mail.uid != owner.uid)
        for (const char* path : {"", "/cur", "/new", "/tmp"})
            if (chown((maildir_ + QLatin1StringView(path)).toLocal8Bit().constData(), mail.uid,
                      mail.gid) != 0)
                fail(u"cannot hand the Maildir to the mail user"_s);

    port_ = FreePort();
    implicitTlsPort_ = options.implicitTlsPort != 0 ? options.implicitTlsPort : FreePort();
    WriteFile(folder_.filePath(u"users"_s),
              (options.user + u":{PLAIN}"_s + options.password + u"::::::\n"_s).toUtf8());

    QString tls = u"ssl = no\ndisable_plaintext_auth = no\n"_s;
    QString implicitTls;
    if (options.tls) {
        const TestCertificate& certificate = TestCertificate::Get();
        tls = u"ssl = required\nssl_cert = <%1\nssl_key = <%2\n"_s.arg(certificate.certificate,
                                                                       certificate.key);
        implicitTls =
            u"  inet_listener imaps {\n    port = %1\n    ssl = yes\n  }\n"_s.arg(implicitTlsPort_);
    }
    const QString configuration =
        u"base_dir = %1/run\n"
        u"state_dir = %1/state\n"
        u"log_path = %1/dovecot.log\n"
        u"protocols = imap\n"
        u"auth_failure_delay = 0\n"
        u"listen = 127.0.0.1\n"
        u"default_internal_user = %2\n"
        u"default_internal_group = %3\n"
        u"default_login_user = %4\n"
        u"first_valid_uid = %5\n"
        u"first_valid_gid = %6\n"
        u"mail_location = maildir:%7\n"
        u"%8"
        u"passdb {\n  driver = passwd-file\n  args = scheme=PLAIN %1/users\n}\n"
        u"userdb {\n  driver = static\n  args = uid=%5 gid=%6 home=%1/home\n}\n"
        u"service imap-login {\n"
        u"  inet_listener imap {\n    port = %9\n  }\n"
        u"%10"
        u"}\n"
        u"service stats {\n"
        u"  unix_listener stats-reader {\n    user = %2\n  }\n"
        u"  unix_listener stats-writer {\n    user = %2\n  }\n"
        u"}\n"_s.arg(root, owner.name, GroupName(getgid()), mail.name)
            .arg(mail.uid)
            .arg(mail.gid)
            .arg(maildir_, tls)
            .arg(port_)
            .arg(implicitTls);
    WriteFile(folder_.filePath(u"dovecot.conf"_s), configuration.toUtf8());
}

bool ImapTestServer::waitUntilListening() {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kStartTimeoutMs && process_.state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port_);
        if (probe.waitForConnected(kPollMs * 10))
            return true;
        process_.waitForFinished(kPollMs);
    }
    return false;
}

void ImapTestServer::Deliver(const QByteArray& message) {
    // Written whole in tmp/, then moved to new/, as Maildir delivery is done.
    const QString name = u"%1.M%2P%3.corvane-test"_s.arg(QDateTime::currentSecsSinceEpoch())
                             .arg(++delivered_)
                             .arg(QCoreApplication::applicationPid());
    const QString temporary = maildir_ + u"/tmp/"_s + name;
    WriteFile(temporary, message);
    if (!QFile::rename(temporary, maildir_ + u"/new/"_s + name))
        throw std::runtime_error("cannot move a message into the Maildir");
}

void ImapTestServer::RenumberInbox() {
    for (const QString& file :
         QDir(maildir_).entryList({u"dovecot-uidlist"_s, u"dovecot.index*"_s}, QDir::Files))
        QFile::remove(maildir_ + u'/' + file);
}

QString ImapTestServer::Log() const {
    QFile log(folder_.filePath(u"dovecot.log"_s));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

void ImapTestServer::fail(const QString& why) {
    if (process_.state() != QProcess::NotRunning) {
        ::kill(-pid_t(process_.processId()), SIGKILL);
        process_.waitForFinished(kExitTimeoutMs);
    }
    const QString said = QString::fromUtf8(process_.readAll()) + Log();
    throw std::runtime_error((why + u": "_s + said.trimmed()).toStdString());
}
