/*
 * Starts a scripted SMTP server as a child process for tests and turns each Options field into
 * command-line flags. It waits until the server's standard output reports its listening port, then
 * reads back the JSON-lines event log the server writes into a private temporary folder. Any setup
 * failure throws std::runtime_error carrying the server's stderr. TLS options use one self-signed
 * certificate, made once per test process by openssl.
 */
#include "smtpserver.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {
// Bounds both the process start and each wait for output while the port line is awaited.
constexpr int kStartTimeoutMs = 15000;
constexpr int kExitTimeoutMs = 3000;
} // namespace

SmtpTestServer::SmtpTestServer(const Options& options) {
    if (!folder_.isValid())
        fail(u"cannot create a temporary folder"_s);
    logPath_ = folder_.filePath(u"events.jsonl"_s);
    QStringList arguments{QStringLiteral(SMTPSERVER_SCRIPT), u"--log"_s, logPath_};
    if (options.startTls || options.implicitTls) {
        const TestCertificate& certificate = TestCertificate::Get();
        arguments << u"--cert"_s << certificate.certificate << u"--key"_s << certificate.key;
    }
    if (options.implicitTls)
        arguments << u"--implicit-tls"_s;
    if (!options.user.isEmpty())
        arguments << u"--user"_s << options.user << u"--password"_s << options.password;
    for (const QString& refused : options.refuse)
        arguments << u"--refuse"_s << refused;
    if (options.silent)
        arguments << u"--silent"_s;
    if (options.endlessGreeting)
        arguments << u"--endless-greeting"_s;
    if (!options.smtpUtf8)
        arguments << u"--no-smtputf8"_s;
    if (options.port != 0)
        arguments << u"--port"_s << QString::number(options.port);
    if (options.messagesPerConnection != 0)
        arguments << u"--messages-per-connection"_s
                  << QString::number(options.messagesPerConnection);
    if (options.stallAfter >= 0)
        arguments << u"--stall-after"_s << QString::number(options.stallAfter);
    // The idle timeout goes to the script in seconds as a decimal, so 1500 ms becomes "1.5".
    arguments << u"--idle-timeout"_s << QString::number(double(options.idleTimeout.count()) / 1000);

    process_.start(QStringLiteral(SMTPSERVER_PYTHON), arguments);
    if (!process_.waitForStarted(kStartTimeoutMs))
        fail(u"cannot run "_s + process_.program());
    static const QRegularExpression listening(u"smtpserver listening on (\\d+)"_s);
    QByteArray output;
    // Output is gathered across reads because the port line may arrive split over several chunks.
    // The loop ends when a port parses or when no data arrives within the timeout.
    while (port_ == 0 && process_.waitForReadyRead(kStartTimeoutMs)) {
        output += process_.readAllStandardOutput();
        if (const auto match = listening.match(QString::fromUtf8(output)); match.hasMatch())
            port_ = match.captured(1).toUShort();
    }
    if (port_ == 0)
        fail(u"the SMTP server did not start listening"_s);
}

SmtpTestServer::~SmtpTestServer() {
    // Closing stdin first lets the server finish on its own; it is killed only if it has not
    // exited within kExitTimeoutMs.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(kExitTimeoutMs)) {
        process_.kill();
        process_.waitForFinished(kExitTimeoutMs);
    }
}

// Re-reads the whole log on every call and makes one object per non-empty line. A log that cannot
// be opened gives an empty list, and a line that is not a JSON object gives an empty object.
QList<QJsonObject> SmtpTestServer::Events() const {
    QList<QJsonObject> events;
    QFile log(logPath_);
    if (!log.open(QIODevice::ReadOnly))
        return events;
    while (!log.atEnd()) {
        const QByteArray line = log.readLine().trimmed();
        if (!line.isEmpty())
            events.append(QJsonDocument::fromJson(line).object());
    }
    return events;
}

// Keeps only the events whose "event" field equals kind; events without that field never match a
// non-empty kind.
QList<QJsonObject> SmtpTestServer::Events(const QString& kind) const {
    QList<QJsonObject> events;
    for (const QJsonObject& event : Events())
        if (event.value(u"event"_s).toString() == kind)
            events.append(event);
    return events;
}

// A running server is killed and awaited first, so the stderr appended to the message is complete.
void SmtpTestServer::fail(const QString& why) {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(kExitTimeoutMs);
    }
    const QString errors = QString::fromUtf8(process_.readAllStandardError()).trimmed();
    throw std::runtime_error((why + u": "_s + errors).toStdString());
}

// Function-local statics create the certificate lazily, once per process. The folder outlives
// every server, so the files stay readable. If the lambda throws, the next call tries again.
const TestCertificate& TestCertificate::Get() {
    static QTemporaryDir folder;
    static const TestCertificate made = [] {
        TestCertificate certificate{folder.filePath(u"cert.pem"_s), folder.filePath(u"key.pem"_s)};
        QProcess openssl;
        openssl.start(u"openssl"_s, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s,
                                     u"-days"_s, u"2"_s, u"-subj"_s, u"/CN=127.0.0.1"_s,
                                     u"-addext"_s, u"subjectAltName=IP:127.0.0.1"_s, u"-keyout"_s,
                                     certificate.key, u"-out"_s, certificate.certificate});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            throw std::runtime_error("openssl could not make the test certificate: " +
                                     openssl.readAllStandardError().toStdString());
        // "sha256 Fingerprint=AB:CD:..."
        openssl.start(u"openssl"_s, {u"x509"_s, u"-in"_s, certificate.certificate, u"-noout"_s,
                                     u"-fingerprint"_s, u"-sha256"_s});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            throw std::runtime_error("openssl could not read the test certificate");
        // Keeps the text after the first '=', so "sha256 Fingerprint=AB:CD" yields "AB:CD".
        certificate.fingerprint =
            QString::fromLatin1(openssl.readAllStandardOutput()).section(u'=', 1).trimmed();
        return certificate;
    }();
    return made;
}
