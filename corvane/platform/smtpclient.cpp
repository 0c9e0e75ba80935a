#include "corvane/platform/smtpclient.h"

#include <algorithm>
#include <cstring>
#include <curl/curl.h>
#include <memory>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace {

// An encoded word may be 75 characters long; its frame "=?UTF-8?B?...?=" takes 12, which
// leaves 63 for base64, that is 45 bytes of text.
constexpr qsizetype kEncodedWordBytes = 45;
constexpr qsizetype kQuotedPrintableLine = 76;

bool IsPlainAscii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

bool HoldsLineBreak(const QString& text) {
    return text.contains(u'\r') || text.contains(u'\n');
}

// The text as RFC 2047 encoded words, each whole characters only, joined by folding.
QByteArray EncodedWords(const QString& text) {
    QByteArrayList words;
    QByteArray word;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray bytes = text.mid(i, length).toUtf8();
        if (word.size() + bytes.size() > kEncodedWordBytes) {
            words += word;
            word.clear();
        }
        word += bytes;
        i += length;
    }
    if (!word.isEmpty())
        words += word;
    for (QByteArray& w : words)
        w = "=?UTF-8?B?" + w.toBase64() + "?=";
    return words.join("\r\n ");
}

// A header value: as it is when it is short plain ASCII, else encoded words.
QByteArray HeaderText(const QString& text) {
    if (IsPlainAscii(text) && text.size() < 900)
        return text.toLatin1();
    return EncodedWords(text);
}

QByteArray DisplayName(const QString& name) {
    if (IsPlainAscii(name) && name.size() < 900) {
        QString quoted = name;
        quoted.replace(u"\\"_s, u"\\\\"_s).replace(u"\""_s, u"\\\""_s);
        return '"' + quoted.toLatin1() + '"';
    }
    return EncodedWords(name);
}

// The body in quoted-printable: lines at most 76 characters, soft breaks where longer.
QByteArray QuotedPrintable(const QString& body) {
    QString text = body;
    text.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    text.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
    QByteArray out;
    for (const QByteArray& line : text.toUtf8().split('\n')) {
        qsizetype column = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const auto byte = static_cast<unsigned char>(line.at(i));
            const bool last = i + 1 == line.size();
            const bool literal = (byte >= 33 && byte <= 126 && byte != '=') ||
                                 ((byte == ' ' || byte == '\t') && !last);
            const QByteArray piece =
                literal ? QByteArray(1, char(byte))
                        : '=' + QByteArray::number(byte, 16).toUpper().rightJustified(2, '0');
            // Room for the piece and a soft break's "=".
            if (column + piece.size() > kQuotedPrintableLine - 1) {
                out += "=\r\n";
                column = 0;
            }
            out += piece;
            column += piece.size();
        }
        out += "\r\n";
    }
    return out;
}

QByteArray MessageIdDomain(const QString& address) {
    const QString domain = address.section(u'@', -1).trimmed();
    if (address.contains(u'@') && !domain.isEmpty() && IsPlainAscii(domain) &&
        !domain.contains(u'>') && !domain.contains(u' '))
        return domain.toLatin1();
    return "corvane.invalid";
}

// The server's replies to the latest command (curl shows what it reads from the server as
// "header in" text); what the client sends, the login included, is never kept. The reply to
// QUIT, sent after a failure, is not the one the user needs to see.
struct Conversation {
    QByteArray reply;
    bool replyComplete = true;
    bool quitting = false;
};

int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto& conversation = *static_cast<Conversation*>(user);
    if (type == CURLINFO_HEADER_OUT) {
        conversation.replyComplete = true;
        conversation.quitting = QByteArray(data, qsizetype(size)).startsWith("QUIT");
    } else if (type == CURLINFO_HEADER_IN && !conversation.quitting) {
        if (conversation.replyComplete)
            conversation.reply.clear();
        conversation.replyComplete = false;
        conversation.reply += QByteArray(data, qsizetype(size));
    }
    return 0;
}

struct Upload {
    const QByteArray& text;
    qsizetype sent = 0;
};

size_t OnRead(char* buffer, size_t size, size_t count, void* user) {
    auto& upload = *static_cast<Upload*>(user);
    const qsizetype length =
        std::min<qsizetype>(qsizetype(size * count), upload.text.size() - upload.sent);
    std::memcpy(buffer, upload.text.constData() + upload.sent, size_t(length));
    upload.sent += length;
    return size_t(length);
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

QString ServerUrl(const SmtpServer& server) {
    QString host = server.host.trimmed();
    if (host.contains(u':') && !host.startsWith(u'['))
        host = u'[' + host + u']';
    const QString scheme = server.port == 465 ? u"smtps"_s : u"smtp"_s;
    return u"%1://%2:%3"_s.arg(scheme, host).arg(server.port);
}

QString Describe(const SmtpServer& server, CURLcode code, const char* details,
                 const QByteArray& reply) {
    const QString where = u"%1 (port %2)"_s.arg(server.host).arg(server.port);
    const QString said = QString::fromUtf8(reply).simplified();
    const QString detail = QString::fromUtf8(details).trimmed();
    QString text;
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return u"The mail server %1 could not be found."_s.arg(server.host);
    case CURLE_COULDNT_CONNECT:
        return u"The mail server %1 could not be reached."_s.arg(where);
    case CURLE_OPERATION_TIMEDOUT:
        return u"The mail server %1 did not answer in time."_s.arg(where);
    case CURLE_USE_SSL_FAILED:
        return u"The mail server %1 offers no encrypted connection (TLS), so your user name and "
               u"password were not sent to it. Use a port on which the server offers TLS (often "
               u"587 with STARTTLS, or 465), or clear the user name to send without logging in."_s
                   .arg(where);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return u"The certificate of the mail server %1 could not be verified (%2). If it is your "
               u"own server with a self-signed certificate, you can allow that certificate for "
               u"this server in the settings."_s.arg(where, detail);
    case CURLE_LOGIN_DENIED:
        text = u"The mail server %1 refused the user name or password."_s.arg(where);
        break;
    default:
        // A refusal in the server's own words says more than the library's summary of it.
        if (!said.isEmpty() && (said.startsWith(u'4') || said.startsWith(u'5')))
            return u"The mail server %1 refused the message. The server replied: %2"_s.arg(where,
                                                                                           said);
        text = u"Sending through the mail server %1 failed: %2."_s.arg(
            where, detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : detail);
        break;
    }
    if (!said.isEmpty())
        text += u" The server replied: "_s + said;
    return text;
}

} // namespace

ComposedMail ComposeMail(const MailMessage& message, const QDateTime& now) {
    const std::pair<QString, QString> headerValues[] = {
        {u"sender name"_s, message.fromName},
        {u"sender address"_s, message.fromAddress},
        {u"recipient address"_s, message.toAddress},
        {u"subject"_s, message.subject},
    };
    for (const auto& [field, value] : headerValues)
        if (HoldsLineBreak(value))
            return {{},
                    u"The %1 holds a line break, which a mail header cannot carry."_s.arg(field)};

    const QByteArray from = message.fromAddress.trimmed().toUtf8();
    QByteArray text;
    text += "Date: " + now.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    text += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '@' +
            MessageIdDomain(message.fromAddress) + ">\r\n";
    text +=
        "From: " +
        (message.fromName.trimmed().isEmpty() ? from
                                              : DisplayName(message.fromName) + " <" + from + '>') +
        "\r\n";
    text += "To: <" + message.toAddress.trimmed().toUtf8() + ">\r\n";
    text += "Subject: " + HeaderText(message.subject) + "\r\n";
    text += "MIME-Version: 1.0\r\n";
    text += "Content-Type: text/plain; charset=UTF-8\r\n";
    text += "Content-Transfer-Encoding: quoted-printable\r\n";
    text += "\r\n";
    text += QuotedPrintable(message.body);
    return {text, {}};
}

SmtpClient::SmtpClient(SmtpServer server) : server_(std::move(server)) {
    // Once per program, before any worker thread uses curl.
    [[maybe_unused]] static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
}

QString SmtpClient::Send(const MailMessage& message) const {
    const ComposedMail mail = ComposeMail(message, QDateTime::currentDateTime());
    if (!mail.error.isEmpty())
        return mail.error + u" Nothing was sent."_s;
    if (server_.host.trimmed().isEmpty())
        return u"No mail server is set."_s;
    if (server_.port < 1 || server_.port > 65535)
        return u"The mail server port %1 is not a port number (1 to 65535)."_s.arg(server_.port);

    const std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return u"The mail library could not be started."_s;
    CURL* handle = curl.get();
    char details[CURL_ERROR_SIZE] = {};
    Conversation conversation;
    Upload upload{mail.text};

    const QByteArray url = ServerUrl(server_).toUtf8();
    const QByteArray mailFrom = '<' + message.fromAddress.trimmed().toUtf8() + '>';
    const std::unique_ptr<curl_slist, ListDeleter> recipients(
        curl_slist_append(nullptr, ('<' + message.toAddress.trimmed().toUtf8() + '>').constData()));
    const QByteArray user = server_.user.toUtf8();
    const QByteArray password = server_.password.toUtf8();
    const bool login = !server_.user.isEmpty();

    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, details);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // TLS whenever the server offers it; required when a password would go over the line.
    curl_easy_setopt(handle, CURLOPT_USE_SSL, login ? long(CURLUSESSL_ALL) : long(CURLUSESSL_TRY));
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, server_.allowSelfSigned ? 0L : 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (login) {
        curl_easy_setopt(handle, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(handle, CURLOPT_MAIL_FROM, mailFrom.constData());
    curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, &OnRead);
    curl_easy_setopt(handle, CURLOPT_READDATA, &upload);
    curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, curl_off_t(mail.text.size()));
    curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, &OnDebug);
    curl_easy_setopt(handle, CURLOPT_DEBUGDATA, &conversation);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, long(server_.connectTimeout.count()));
    curl_easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     long(std::max<qint64>(1, server_.replyTimeout.count())));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, long(server_.totalTimeout.count()));

    const CURLcode code = curl_easy_perform(handle);
    if (code == CURLE_OK)
        return {};
    return Describe(server_, code, details, conversation.reply);
}
