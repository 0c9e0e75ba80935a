#include "corvane/platform/smtpclient.h"

#include "corvane/platform/mailaddress.h"
#include "corvane/platform/readableexcerpt.h"
#include "corvane/platform/transferfailure.h"

#include <algorithm>
#include <cstring>
#include <curl/curl.h>
#include <memory>
#include <QCryptographicHash>
#include <QSslCertificate>
#include <QSslKey>
#include <QUuid>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// An encoded word may be 75 characters long; its frame "=?UTF-8?B?...?=" takes 12, which
// leaves 63 for base64, that is 45 bytes of text.
constexpr qsizetype kEncodedWordBytes = 45;
constexpr qsizetype kQuotedPrintableLine = 76;
// A reply longer than this (an EHLO list is a few hundred bytes) is no mail server's: the
// connection is shut instead of reading on.
constexpr qsizetype kLongestReply = 64 * 1024;
// What is kept of a reply, and how much of it a message shows.
constexpr qsizetype kKeptReply = 2048;
constexpr qsizetype kShownReply = 300;
// How long closing a session waits for the server's answer to QUIT.
constexpr std::chrono::seconds kGoodbyeWait{3};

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

// The connection curl has open (curl opens and closes it through SmtpConnectionHooks) and
// the cancel of the send under way, if any, which may shut it.
struct SocketLink {
    SmtpCancel* cancel = nullptr;
    curl_socket_t socket = CURL_SOCKET_BAD;
};

// The server's replies to the latest command of a send (curl shows what it reads from the
// server as "header in" text); what the client sends, the login included, is never kept.
// The reply to QUIT, sent after a failure, is not the one the user needs to see. Only the
// start of a reply is kept, and one that grows past kLongestReply ends the connection.
struct Conversation {
    SocketLink& link;
    QByteArray reply = {};
    qsizetype replySize = 0; // of the latest reply; 0 while the server said nothing
    bool replyComplete = true;
    bool quitting = false;
    bool overlong = false;
    // Whether the latest EHLO reply lists SMTPUTF8 (kept while the connection is).
    bool offersSmtpUtf8 = false;
    bool smtpUtf8Missing = false;

    // Forgets what the server said for an earlier send.
    void Begin() {
        reply.clear();
        replySize = 0;
        replyComplete = true;
        quitting = false;
        overlong = false;
        smtpUtf8Missing = false;
    }
};

// "<left@right>" of printable ASCII without spaces or further angle brackets.
bool IsMessageId(const QString& id) {
    if (id.size() < 5 || !id.startsWith(u'<') || !id.endsWith(u'>') || !IsPlainAscii(id))
        return false;
    const QString inner = id.mid(1, id.size() - 2);
    const qsizetype at = inner.indexOf(u'@');
    return at > 0 && at < inner.size() - 1 && !inner.contains(u' ') && !inner.contains(u'<') &&
           !inner.contains(u'>');
}

// A header with one Message-ID after another, folded so that each line stays short.
QByteArray MessageIdHeader(const char* name, const QStringList& ids) {
    QByteArray header = name;
    header += ':';
    for (const QString& id : ids)
        header += (&id == &ids.front() ? " " : "\r\n ") + id.toLatin1();
    return header + "\r\n";
}

bool IsSmtpUtf8Line(const QByteArray& line) {
    // "250-SMTPUTF8" or "250 SMTPUTF8", possibly followed by parameters.
    const QByteArray keyword = line.mid(4).trimmed().toUpper();
    return line.startsWith("250") && (keyword == "SMTPUTF8" || keyword.startsWith("SMTPUTF8 "));
}

} // namespace

// Opens and closes curl's connection, so that SmtpCancel can shut it from another thread
// while curl waits on it. A connection opens only during a send that was not cancelled.
struct SmtpConnectionHooks {
    static curl_socket_t Open(void* user, curlsocktype, curl_sockaddr* address) {
        auto& link = *static_cast<SocketLink*>(user);
        if (link.cancel == nullptr)
            return CURL_SOCKET_BAD;
        const std::lock_guard lock(link.cancel->mutex_);
        if (link.cancel->cancelled_)
            return CURL_SOCKET_BAD;
        link.socket = socket(address->family, address->socktype, address->protocol);
        link.cancel->socket_ = link.socket;
        return link.socket;
    }
    static int Close(void* user, curl_socket_t socket) {
        auto& link = *static_cast<SocketLink*>(user);
        if (link.socket == socket)
            link.socket = CURL_SOCKET_BAD;
        if (link.cancel == nullptr)
            return close(socket);
        const std::lock_guard lock(link.cancel->mutex_);
        if (link.cancel->socket_ == socket)
            link.cancel->socket_ = -1;
        return close(socket);
    }
    // The send's cancel takes charge of the connection kept open, if any; false when it
    // was cancelled already.
    static bool Attach(SocketLink& link, SmtpCancel& cancel) {
        const std::lock_guard lock(cancel.mutex_);
        if (cancel.cancelled_)
            return false;
        link.cancel = &cancel;
        cancel.socket_ = link.socket;
        return true;
    }
    static void Detach(SocketLink& link) {
        const std::lock_guard lock(link.cancel->mutex_);
        link.cancel->socket_ = -1;
        link.cancel = nullptr;
    }
    static void Shut(SocketLink& link) {
        if (link.cancel == nullptr) {
            if (link.socket != CURL_SOCKET_BAD)
                shutdown(link.socket, SHUT_RDWR);
            return;
        }
        const std::lock_guard lock(link.cancel->mutex_);
        link.cancel->shutLocked();
    }
};

namespace {

int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto& conversation = *static_cast<Conversation*>(user);
    const QByteArray text(data, qsizetype(size));
    if (type == CURLINFO_HEADER_OUT) {
        conversation.replyComplete = true;
        conversation.quitting = text.startsWith("QUIT");
        if (text.startsWith("EHLO"))
            conversation.offersSmtpUtf8 = false;
    } else if (type == CURLINFO_HEADER_IN && !conversation.quitting) {
        if (conversation.replyComplete) {
            conversation.reply.clear();
            conversation.replySize = 0;
        }
        conversation.replyComplete = false;
        conversation.replySize += text.size();
        if (conversation.reply.size() < kKeptReply)
            conversation.reply += text.left(kKeptReply - conversation.reply.size());
        if (IsSmtpUtf8Line(text))
            conversation.offersSmtpUtf8 = true;
        if (conversation.replySize > kLongestReply && !conversation.overlong) {
            conversation.overlong = true;
            SmtpConnectionHooks::Shut(conversation.link);
        }
    }
    return 0;
}

// Called once the server greeted and the login is done, before the message goes out.
struct Prerequest {
    Conversation& conversation;
    bool needsSmtpUtf8;
};

int OnPrerequest(void* user, char*, char*, int, int) {
    auto& prerequest = *static_cast<Prerequest*>(user);
    if (prerequest.needsSmtpUtf8 && !prerequest.conversation.offersSmtpUtf8) {
        prerequest.conversation.smtpUtf8Missing = true;
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

struct Upload {
    const QByteArray& text;
    const std::function<void()>& beforeTheEnd;
    qsizetype sent = 0;
};

size_t OnRead(char* buffer, size_t size, size_t count, void* user) {
    auto& upload = *static_cast<Upload*>(user);
    const qsizetype length =
        std::min<qsizetype>(qsizetype(size * count), upload.text.size() - upload.sent);
    if (length > 0 && upload.sent + length == upload.text.size() && upload.beforeTheEnd)
        upload.beforeTheEnd();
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

// "host (port n)", as messages name the server.
QString ServerName(const SmtpServer& server) {
    return u"%1 (port %2)"_s.arg(server.host).arg(server.port);
}

QString Describe(const SmtpServer& server, CURLcode code, const char* details,
                 const QByteArray& reply) {
    const QString where = ServerName(server);
    const QString said = ReadableExcerpt(QString::fromUtf8(reply).simplified(), kShownReply);
    const QString detail = ReadableExcerpt(QString::fromUtf8(details).trimmed(), kShownReply);
    if (std::optional<QString> failure = DescribeTransferFailure(
            code, u"mail server"_s, server.host, server.port,
            u"Use a port on which the server offers TLS (often 587 with STARTTLS, or 465), or "
            u"clear the user name to send without logging in."_s))
        return *failure;
    QString text;
    switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return u"The certificate of the mail server %1 could not be verified (%2). If it is your "
               u"own server with a self-signed certificate, you can accept that certificate in "
               u"Mailing Wizard > Mail Configuration (“Accept this server's self-signed "
               u"certificate”)."_s.arg(where, detail);
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return u"The mail server %1 showed another certificate than the one you accepted, so "
               u"nothing was sent to it. If the server's certificate was renewed, accept the new "
               u"one in Mailing Wizard > Mail Configuration; otherwise someone may be standing "
               u"between you and the server."_s.arg(where);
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

// What every connection to the server sets: where, the time-outs, the hooks that let a
// cancel shut it, and the conversation kept for messages.
void SetConnection(CURL* handle, const SmtpServer& server, const QByteArray& url, char* details,
                   Conversation& conversation) {
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, details);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, &OnDebug);
    curl_easy_setopt(handle, CURLOPT_DEBUGDATA, &conversation);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, long(server.connectTimeout.count()));
    curl_easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     long(std::max<qint64>(1, server.replyTimeout.count())));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, long(server.totalTimeout.count()));
    curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, &SmtpConnectionHooks::Open);
    curl_easy_setopt(handle, CURLOPT_OPENSOCKETDATA, &conversation.link);
    curl_easy_setopt(handle, CURLOPT_CLOSESOCKETFUNCTION, &SmtpConnectionHooks::Close);
    curl_easy_setopt(handle, CURLOPT_CLOSESOCKETDATA, &conversation.link);
}

// Once per program, before any worker thread uses curl (a client or session is made on the
// window's thread first).
void StartCurl() {
    [[maybe_unused]] static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
}

int StopBeforeTheMessage(void*, char*, char*, int, int) {
    return CURL_PREREQFUNC_ABORT;
}

QString Fingerprint(const QSslCertificate& certificate) {
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

} // namespace

ServerCertificate FetchCertificate(const SmtpServer& server) {
    const std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return {.error = u"The mail library could not be started."_s};
    CURL* handle = curl.get();
    char details[CURL_ERROR_SIZE] = {};
    SmtpCancel never;
    SocketLink link{&never};
    Conversation conversation{link};
    const QByteArray url = ServerUrl(server).toUtf8();
    SetConnection(handle, server, url, details, conversation);
    curl_easy_setopt(handle, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(handle, CURLOPT_CERTINFO, 1L);
    curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, &StopBeforeTheMessage);
    const CURLcode code = curl_easy_perform(handle);
    if (code != CURLE_ABORTED_BY_CALLBACK) {
        if (code == CURLE_USE_SSL_FAILED)
            return {.error = u"The mail server %1 offers no encrypted connection (TLS), so it has "
                             u"no certificate."_s.arg(ServerName(server))};
        return {.error = Describe(server, code, details, conversation.reply)};
    }
    curl_certinfo* chain = nullptr;
    curl_easy_getinfo(handle, CURLINFO_CERTINFO, &chain);
    for (curl_slist* field = chain != nullptr && chain->num_of_certs > 0 ? chain->certinfo[0]
                                                                         : nullptr;
         field != nullptr; field = field->next) {
        const QByteArray text(field->data);
        if (!text.startsWith("Cert:"))
            continue;
        const QSslCertificate certificate(text.mid(5), QSsl::Pem);
        if (certificate.isNull())
            break;
        const QByteArray key = certificate.publicKey().toDer();
        return {Fingerprint(certificate),
                "sha256//" + QCryptographicHash::hash(key, QCryptographicHash::Sha256).toBase64(),
                {}};
    }
    return {.error = u"The mail server %1 showed no certificate that could be read."_s.arg(
                ServerName(server))};
}

ComposedMail ComposeMail(const MailMessage& message, const QDateTime& now) {
    const std::pair<QString, QString> headerValues[] = {
        {u"sender name"_s, message.fromName},
        {u"sender address"_s, message.fromAddress},
        {u"recipient address"_s, message.toAddress},
        {u"subject"_s, message.subject},
    };
    for (const auto& [field, value] : headerValues)
        if (HoldsLineBreak(value))
            return {.error = u"The %1 holds a line break, which a mail header cannot carry."_s.arg(
                        field)};
    const std::pair<QString, MailAddress> addresses[] = {
        {u"sender address"_s, MailAddress::Parse(message.fromAddress, u"sender address"_s)},
        {u"recipient address"_s, MailAddress::Parse(message.toAddress, u"recipient address"_s)},
    };
    ComposedMail mail;
    for (const auto& [role, address] : addresses) {
        if (!address.IsValid())
            return {.error = address.Error()};
        if (address.NeedsSmtpUtf8() && mail.needsSmtpUtf8.isEmpty())
            mail.needsSmtpUtf8 = u"%1 “%2”"_s.arg(role, address.Text());
    }
    const std::pair<QString, QStringList> threadIds[] = {
        {u"Message-ID"_s,
         message.messageId.isEmpty() ? QStringList{} : QStringList{message.messageId}},
        {u"In-Reply-To"_s,
         message.inReplyTo.isEmpty() ? QStringList{} : QStringList{message.inReplyTo}},
        {u"References"_s, message.references},
    };
    for (const auto& [field, ids] : threadIds)
        for (const QString& id : ids)
            if (!IsMessageId(id))
                return {.error = u"The %1 “%2” is not one message identifier (<…@…>)."_s.arg(
                            field, ReadableExcerpt(id, 200))};
    const MailAddress& sender = addresses[0].second;
    const QByteArray from = sender.Text().toUtf8();
    const QByteArray to = addresses[1].second.Text().toUtf8();
    mail.envelopeFrom = '<' + from + '>';
    mail.envelopeTo = '<' + to + '>';

    QByteArray& text = mail.text;
    text += "Date: " + now.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    text +=
        "Message-ID: " +
        (message.messageId.isEmpty() ? NewMessageId(sender.Text()) : message.messageId).toLatin1() +
        "\r\n";
    text +=
        "From: " +
        (message.fromName.trimmed().isEmpty() ? from
                                              : DisplayName(message.fromName) + " <" + from + '>') +
        "\r\n";
    text += "To: <" + to + ">\r\n";
    if (!message.inReplyTo.isEmpty())
        text += MessageIdHeader("In-Reply-To", {message.inReplyTo});
    if (!message.references.isEmpty())
        text += MessageIdHeader("References", message.references);
    text += "Subject: " + HeaderText(message.subject) + "\r\n";
    text += "MIME-Version: 1.0\r\n";
    text += "Content-Type: text/plain; charset=UTF-8\r\n";
    text += "Content-Transfer-Encoding: quoted-printable\r\n";
    text += "\r\n";
    text += QuotedPrintable(message.body);
    return mail;
}

QString NewMessageId(const QString& senderAddress) {
    const QString domain = MailAddress::Parse(senderAddress, {}).Domain();
    return u'<' + QUuid::createUuid().toString(QUuid::WithoutBraces) + u'@' + domain + u'>';
}

void SmtpCancel::Cancel() {
    const std::lock_guard lock(mutex_);
    cancelled_ = true;
    shutLocked();
}

bool SmtpCancel::Cancelled() const {
    const std::lock_guard lock(mutex_);
    return cancelled_;
}

void SmtpCancel::shutLocked() {
    if (socket_ >= 0)
        shutdown(socket_, SHUT_RDWR);
}

// One curl handle: libcurl keeps its connection open after a message, and the next message
// on the same handle goes over it.
struct SmtpSession::Connection {
    explicit Connection(const SmtpServer& server);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Whether the latest transfer went over a connection opened for an earlier one.
    bool Reused() const {
        long opened = 0;
        curl_easy_getinfo(curl.get(), CURLINFO_NUM_CONNECTS, &opened);
        return opened == 0;
    }

    char details[CURL_ERROR_SIZE] = {};
    SocketLink link;
    Conversation conversation{link};
    // Last, so that it is cleaned up (saying QUIT through the hooks) before the rest goes.
    std::unique_ptr<CURL, CurlDeleter> curl{curl_easy_init()};
};

SmtpSession::Connection::Connection(const SmtpServer& server) {
    CURL* handle = curl.get();
    if (handle == nullptr)
        return;
    // curl copies the strings it is given.
    SetConnection(handle, server, ServerUrl(server).toUtf8(), details, conversation);
    // One connection at a time, so the one open is the one link tracks.
    curl_easy_setopt(handle, CURLOPT_MAXCONNECTS, 1L);
    // TLS whenever the server offers it; required when a password would go over the line.
    const bool login = !server.user.isEmpty();
    curl_easy_setopt(handle, CURLOPT_USE_SSL, login ? long(CURLUSESSL_ALL) : long(CURLUSESSL_TRY));
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, server.allowSelfSigned ? 0L : 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (server.allowSelfSigned && !server.pinnedPublicKey.isEmpty())
        curl_easy_setopt(handle, CURLOPT_PINNEDPUBLICKEY, server.pinnedPublicKey.constData());
    if (login) {
        curl_easy_setopt(handle, CURLOPT_USERNAME, server.user.toUtf8().constData());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, server.password.toUtf8().constData());
    }
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, &OnRead);
    curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, &OnPrerequest);
}

SmtpSession::Connection::~Connection() {
    // The goodbye (QUIT) curl says on closing waits this long at most for the server.
    curl_easy_setopt(curl.get(), CURLOPT_SERVER_RESPONSE_TIMEOUT, long(kGoodbyeWait.count()));
}

SmtpSession::SmtpSession(SmtpServer server) : server_(std::move(server)) {
    StartCurl();
}

SmtpSession::~SmtpSession() = default;

QString SmtpSession::Send(const MailMessage& message, SmtpCancel& cancel,
                          const std::function<void()>& beforeTheEnd) {
    const ComposedMail mail = ComposeMail(message, QDateTime::currentDateTime());
    if (!mail.error.isEmpty())
        return mail.error + u" Nothing was sent."_s;
    if (server_.host.trimmed().isEmpty())
        return u"No mail server is set."_s;
    if (server_.port < 1 || server_.port > 65535)
        return u"The mail server port %1 is not a port number (1 to 65535)."_s.arg(server_.port);
    if (!connection_)
        connection_ = std::make_unique<Connection>(server_);
    if (!connection_->curl) {
        connection_.reset();
        return u"The mail library could not be started."_s;
    }
    Connection& connection = *connection_;
    CURL* handle = connection.curl.get();
    if (!SmtpConnectionHooks::Attach(connection.link, cancel))
        return u"Sending was cancelled."_s;
    Conversation& conversation = connection.conversation;
    Prerequest prerequest{conversation, !mail.needsSmtpUtf8.isEmpty()};
    Upload upload{mail.text, beforeTheEnd};
    const std::unique_ptr<curl_slist, ListDeleter> recipients(
        curl_slist_append(nullptr, mail.envelopeTo.constData()));
    curl_easy_setopt(handle, CURLOPT_MAIL_FROM, mail.envelopeFrom.constData());
    curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(handle, CURLOPT_READDATA, &upload);
    curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, curl_off_t(mail.text.size()));
    curl_easy_setopt(handle, CURLOPT_PREREQDATA, &prerequest);

    conversation.Begin();
    connection.details[0] = 0;
    CURLcode code = curl_easy_perform(handle);
    // A kept connection that the server had closed fails before the server said a word, or
    // with its "421" (closing); the message did not go, so it goes over a new connection.
    if (code != CURLE_OK && connection.Reused() && !cancel.Cancelled() &&
        !conversation.smtpUtf8Missing && !conversation.overlong &&
        (conversation.replySize == 0 || conversation.reply.startsWith("421"))) {
        conversation.Begin();
        connection.details[0] = 0;
        upload.sent = 0;
        curl_easy_setopt(handle, CURLOPT_FRESH_CONNECT, 1L);
        code = curl_easy_perform(handle);
        curl_easy_setopt(handle, CURLOPT_FRESH_CONNECT, 0L);
    }
    curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, nullptr);
    curl_easy_setopt(handle, CURLOPT_READDATA, nullptr);
    curl_easy_setopt(handle, CURLOPT_PREREQDATA, nullptr);
    SmtpConnectionHooks::Detach(connection.link);
    if (code == CURLE_OK)
        return {};

    const QString where = ServerName(server_);
    QString error;
    if (cancel.Cancelled())
        error = u"Sending was cancelled."_s;
    else if (conversation.overlong)
        error = u"The mail server %1 sent a reply longer than %2 KiB, which no mail server "
                u"sends; nothing was sent. It begins: %3"_s.arg(where)
                    .arg(kLongestReply / 1024)
                    .arg(ReadableExcerpt(QString::fromUtf8(conversation.reply).simplified(),
                                         kShownReply));
    else if (conversation.smtpUtf8Missing)
        error = u"The %1 has letters outside ASCII before the “@”, and the mail server %2 does "
                u"not accept such addresses (it does not offer SMTPUTF8). Nothing was sent."_s.arg(
                    mail.needsSmtpUtf8, where);
    else
        error = Describe(server_, code, connection.details, conversation.reply);
    // The server may be in the middle of a refused message: the next one starts afresh.
    connection_.reset();
    return error;
}

SmtpClient::SmtpClient(SmtpServer server) : server_(std::move(server)) {
    StartCurl();
}

QString SmtpClient::Send(const MailMessage& message) const {
    SmtpCancel never;
    return Send(message, never);
}

QString SmtpClient::Send(const MailMessage& message, SmtpCancel& cancel) const {
    return SmtpSession(server_).Send(message, cancel);
}
