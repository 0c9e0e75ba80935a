#include "corvane/platform/imapclient.h"

#include "corvane/platform/imapresponse.h"
#include "corvane/platform/readableexcerpt.h"

#include <algorithm>
#include <curl/curl.h>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <QElapsedTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qsizetype kShownReply = 300;
// UIDs named in one request for whole texts (a request line stays far below the length
// servers take).
constexpr qsizetype kUidsPerRequest = 500;

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

QString ServerName(const ImapServer& server) {
    return u"%1 (port %2)"_s.arg(server.host).arg(server.port);
}

QString ServerUrl(const ImapServer& server) {
    QString host = server.host.trimmed();
    if (host.contains(u':') && !host.startsWith(u'['))
        host = u'[' + host + u']';
    const QString scheme = server.port == 993 ? u"imaps"_s : u"imap"_s;
    return u"%1://%2:%3/"_s.arg(scheme, host).arg(server.port);
}

QString DescribeLogin(const ImapServer& server, CURLcode code, const char* details) {
    const QString where = ServerName(server);
    const QString detail = ReadableExcerpt(QString::fromUtf8(details).trimmed(), kShownReply);
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return u"The IMAP server %1 could not be found."_s.arg(server.host);
    case CURLE_COULDNT_CONNECT:
        return u"The IMAP server %1 could not be reached."_s.arg(where);
    case CURLE_OPERATION_TIMEDOUT:
        return u"The IMAP server %1 did not answer in time."_s.arg(where);
    case CURLE_USE_SSL_FAILED:
        return u"The IMAP server %1 offers no encrypted connection (TLS), so your user name and "
               u"password were not sent to it. Use a port on which the server offers TLS (993, "
               u"or 143 with STARTTLS)."_s.arg(where);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return u"The certificate of the IMAP server %1 could not be verified (%2)."_s.arg(where,
                                                                                          detail);
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return u"The IMAP server %1 showed another certificate than the one you accepted, so "
               u"your password was not sent to it."_s.arg(where);
    case CURLE_LOGIN_DENIED:
        return u"The IMAP server %1 refused the user name or password."_s.arg(where);
    default:
        return u"Reading the mailbox on the IMAP server %1 failed: %2."_s.arg(
            where, detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : detail);
    }
}

// One response to a tagged command: the untagged data before it (literals kept whole) and
// the final status line ("OK ...", "NO ...", "BAD ...").
struct Response {
    QByteArray data;
    QByteArray status;
    bool ok() const { return status.startsWith("OK"); }
};

// A logged-in connection: commands go out and their responses are read whole.
class Session {
public:
    Session(CURL* handle, const ImapServer& server) : handle_(handle), server_(server) {
        total_.start();
        curl_easy_getinfo(handle_, CURLINFO_ACTIVESOCKET, &socket_);
    }

    // The response to `command`, or nothing (and error() says why).
    std::optional<Response> Run(const QByteArray& command) {
        const QByteArray tag = 'C' + QByteArray::number(++tags_);
        if (!send(tag + ' ' + command + "\r\n"))
            return std::nullopt;
        Response response;
        for (;;) {
            while (const std::optional<qsizetype> length = ImapLineLength(buffer_, read_)) {
                const QByteArray line = buffer_.mid(read_, *length);
                read_ += *length;
                if (line.startsWith(tag + ' ')) {
                    response.status = line.mid(tag.size() + 1).trimmed();
                    buffer_.remove(0, read_);
                    read_ = 0;
                    return response;
                }
                response.data += line;
            }
            if (!receive())
                return std::nullopt;
        }
    }

    const QString& error() const { return error_; }

private:
    bool wait(short events) {
        const qint64 left = server_.totalTimeout.count() - total_.elapsed();
        const qint64 timeout = std::min<qint64>(server_.replyTimeout.count(), left);
        pollfd descriptor{int(socket_), events, 0};
        if (timeout > 0 && poll(&descriptor, 1, int(timeout)) > 0)
            return true;
        error_ = u"The IMAP server %1 did not answer in time."_s.arg(ServerName(server_));
        return false;
    }

    bool send(const QByteArray& text) {
        qsizetype sent = 0;
        while (sent < text.size()) {
            size_t now = 0;
            const CURLcode code =
                curl_easy_send(handle_, text.constData() + sent, size_t(text.size() - sent), &now);
            if (code == CURLE_AGAIN) {
                if (!wait(POLLOUT))
                    return false;
                continue;
            }
            if (code != CURLE_OK)
                return broken(code);
            sent += qsizetype(now);
        }
        return true;
    }

    bool receive() {
        char chunk[64 * 1024];
        for (;;) {
            size_t got = 0;
            const CURLcode code = curl_easy_recv(handle_, chunk, sizeof chunk, &got);
            if (code == CURLE_AGAIN) {
                if (!wait(POLLIN))
                    return false;
                continue;
            }
            if (code != CURLE_OK)
                return broken(code);
            if (got == 0) {
                error_ = u"The IMAP server %1 closed the connection."_s.arg(ServerName(server_));
                return false;
            }
            buffer_.append(chunk, qsizetype(got));
            return true;
        }
    }

    bool broken(CURLcode code) {
        error_ = u"The connection to the IMAP server %1 failed: %2."_s.arg(
            ServerName(server_), QString::fromUtf8(curl_easy_strerror(code)));
        return false;
    }

    CURL* handle_;
    const ImapServer& server_;
    curl_socket_t socket_ = CURL_SOCKET_BAD;
    QElapsedTimer total_;
    int tags_ = 0;
    QByteArray buffer_;
    qsizetype read_ = 0;
    QString error_;
};

// "UIDVALIDITY 123" in the response to EXAMINE.
quint32 UidValidity(const QByteArray& examined) {
    const qsizetype at = examined.indexOf("[UIDVALIDITY ");
    if (at < 0)
        return 0;
    const qsizetype start = at + 13;
    return examined.mid(start, examined.indexOf(']', start) - start).toUInt();
}

QByteArray UidSet(std::vector<quint32>::const_iterator from,
                  std::vector<quint32>::const_iterator to) {
    QByteArrayList uids;
    for (auto it = from; it != to; ++it)
        uids += QByteArray::number(*it);
    return uids.join(',');
}

} // namespace

ImapClient::ImapClient(ImapServer server) : server_(std::move(server)) {
    [[maybe_unused]] static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
}

MailboxRead
ImapClient::ReadNew(const MailboxPosition& since, const QByteArrayList& fields,
                    const std::function<bool(const QByteArray& header)>& wantsText) const {
    if (server_.host.trimmed().isEmpty())
        return {.error = u"No IMAP server is set."_s};
    if (server_.port < 1 || server_.port > 65535)
        return {.error = u"The IMAP server port %1 is not a port number (1 to 65535)."_s.arg(
                    server_.port)};

    const std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return {.error = u"The mail library could not be started."_s};
    CURL* handle = curl.get();
    char details[CURL_ERROR_SIZE] = {};
    const QByteArray url = ServerUrl(server_).toUtf8();
    const QByteArray user = server_.user.toUtf8();
    const QByteArray password = server_.password.toUtf8();
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, details);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "imap,imaps");
    // curl greets the server, upgrades to TLS and logs in; the commands are ours.
    curl_easy_setopt(handle, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(handle, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, server_.allowSelfSigned ? 0L : 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (server_.allowSelfSigned && !server_.pinnedPublicKey.isEmpty())
        curl_easy_setopt(handle, CURLOPT_PINNEDPUBLICKEY, server_.pinnedPublicKey.constData());
    curl_easy_setopt(handle, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(handle, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, long(server_.connectTimeout.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, long(server_.totalTimeout.count()));
    if (const CURLcode code = curl_easy_perform(handle); code != CURLE_OK)
        return {.error = DescribeLogin(server_, code, details)};

    Session session(handle, server_);
    const auto failed = [&](const std::optional<Response>& response, const QString& doing) {
        if (!response)
            return session.error();
        return u"The IMAP server %1 refused to %2: %3"_s.arg(
            ServerName(server_), doing,
            ReadableExcerpt(QString::fromUtf8(response->status), kShownReply));
    };
    const std::optional<Response> examined = session.Run("EXAMINE INBOX");
    if (!examined || !examined->ok())
        return {.error = failed(examined, u"open the inbox"_s)};

    MailboxRead read;
    read.position.uidValidity = UidValidity(examined->data);
    const bool sameInbox = read.position.uidValidity == since.uidValidity;
    const quint32 after = sameInbox ? since.lastUid : 0;
    read.position.lastUid = after;
    const std::optional<Response> headers =
        session.Run("UID FETCH " + QByteArray::number(after + 1) +
                    ":* (UID BODY.PEEK[HEADER.FIELDS (" + fields.join(' ') + ")])");
    if (!headers || !headers->ok())
        return {.error = failed(headers, u"list the messages"_s)};

    std::vector<quint32> wanted;
    for (auto& [uid, header] : ParseFetchResponses(headers->data)) {
        // "n:*" names the newest message even when it is older than n.
        if (uid <= after)
            continue;
        read.position.lastUid = std::max(read.position.lastUid, uid);
        if (wantsText(header))
            wanted.push_back(uid);
        read.mails.push_back({uid, std::move(header)});
    }
    std::map<quint32, QByteArray> texts;
    for (auto from = wanted.cbegin(); from != wanted.cend();) {
        const auto to =
            wanted.cend() - from > kUidsPerRequest ? from + kUidsPerRequest : wanted.cend();
        const std::optional<Response> text =
            session.Run("UID FETCH " + UidSet(from, to) + " (UID BODY.PEEK[]<0." +
                        QByteArray::number(kLongestText) + ">)");
        if (!text || !text->ok())
            return {.error = failed(text, u"send a message"_s)};
        texts.merge(ParseFetchResponses(text->data));
        from = to;
    }
    for (FetchedMail& mail : read.mails)
        if (const auto found = texts.find(mail.uid); found != texts.end())
            mail.text = std::move(found->second);
    session.Run("LOGOUT");
    return read;
}
