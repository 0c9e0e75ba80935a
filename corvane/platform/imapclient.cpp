#include "corvane/platform/imapclient.h"

#include "corvane/platform/imapresponse.h"
#include "corvane/platform/readableexcerpt.h"
#include "corvane/platform/transferfailure.h"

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

// A server that sends without end must not fill the memory, so what one answer may hold is
// bounded, by sizes no mailbox reaches. Every literal the program asks for is at most
// ImapClient::kLongestText: a message's start is asked for as BODY.PEEK[]<0.kLongestText>,
// and the header fields asked for are a part of a message's header, which mail servers keep
// far smaller (Postfix takes at most 100 KiB of header). So a longer literal is refused from
// its announcement "{n}", before anything is kept for it.
constexpr qsizetype kLongestLiteral = ImapClient::kLongestText;
// Messages named in one FETCH. With the bound above, their answer (each message's literal
// and the few words around it) stays below kLongestResponse however big the messages are.
// The request line stays far below the length servers take.
constexpr qsizetype kUidsPerRequest = 200;
// One answer: a FETCH of kUidsPerRequest messages at their longest is about 51 MB; the UID
// SEARCH that lists the new messages fills this only with some six million of them.
constexpr qsizetype kLongestResponse = qsizetype(64) << 20;
static_assert(kUidsPerRequest * (kLongestLiteral + 1024) < kLongestResponse);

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
    if (std::optional<QString> failure = DescribeTransferFailure(
            code, u"IMAP server"_s, server.host, server.port,
            u"Use a port on which the server offers TLS (993, or 143 with STARTTLS)."_s))
        return *std::move(failure);
    const QString where = ServerName(server);
    const QString detail = ReadableExcerpt(QString::fromUtf8(details).trimmed(), kShownReply);
    switch (code) {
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

// One response to a tagged command: the untagged lines before it (literals kept whole) and
// the final status line ("OK ...", "NO ...", "BAD ...").
struct Response {
    QByteArrayList lines;
    QByteArray status;
    bool ok() const { return status.startsWith("OK"); }
};

// A logged-in connection: commands go out and their responses are read whole, within the
// limits of size and time a mailbox never needs.
class Session {
public:
    // `started` runs since the connection began: the whole read ends at the total time-out.
    Session(CURL* handle, const ImapServer& server, const QElapsedTimer& started)
        : handle_(handle), server_(server), total_(started) {
        curl_easy_getinfo(handle_, CURLINFO_ACTIVESOCKET, &socket_);
    }

    // The response to `command`, or nothing (and error() says why).
    std::optional<Response> Run(const QByteArray& command) {
        const QByteArray tag = 'C' + QByteArray::number(++tags_);
        if (!send(tag + ' ' + command + "\r\n"))
            return std::nullopt;
        Response response;
        qsizetype size = 0;
        for (;;) {
            QByteArray line;
            switch (lines_.Next(line)) {
            case ImapLineReader::Status::Line:
                if (line.startsWith(tag + ' ')) {
                    response.status = line.mid(tag.size() + 1).trimmed();
                    return response;
                }
                size += line.size();
                response.lines += std::move(line);
                break;
            case ImapLineReader::Status::LiteralTooLong:
                return stop(
                    u"announced a part of a message of %1 bytes, more than the "
                    u"program asks for (at most %2 bytes)"_s
                        .arg(ReadableExcerpt(QString::fromLatin1(lines_.RefusedLiteral()), 40))
                        .arg(kLongestLiteral));
            case ImapLineReader::Status::NeedMore:
                if (size + lines_.Pending() > kLongestResponse)
                    return stop(u"sent more than %1 MB in one answer, more than the mail the "
                                u"program asks for can fill"_s.arg(kLongestResponse >> 20));
                if (!receive())
                    return std::nullopt;
                break;
            }
        }
    }

    const QString& error() const { return error_; }

private:
    std::nullopt_t stop(const QString& why) {
        error_ =
            u"The IMAP server %1 %2, so the mailbox was not read."_s.arg(ServerName(server_), why);
        return std::nullopt;
    }

    bool wait(short events) {
        const qint64 left = server_.totalTimeout.count() - total_.elapsed();
        pollfd descriptor{int(socket_), events, 0};
        if (left > 0 &&
            poll(&descriptor, 1, int(std::min<qint64>(server_.replyTimeout.count(), left))) > 0)
            return true;
        if (left <= server_.replyTimeout.count())
            return outOfTime();
        error_ = u"The IMAP server %1 did not answer in time."_s.arg(ServerName(server_));
        return false;
    }

    bool outOfTime() {
        error_ =
            u"The IMAP server %1 did not send the mailbox within %2 seconds, so it was not "
            u"read."_s.arg(ServerName(server_))
                .arg(
                    std::chrono::duration_cast<std::chrono::seconds>(server_.totalTimeout).count());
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
        // A server that keeps sending never lets the wait below time out.
        if (total_.elapsed() >= server_.totalTimeout.count())
            return outOfTime();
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
            lines_.Append(chunk, qsizetype(got));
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
    const QElapsedTimer& total_;
    curl_socket_t socket_ = CURL_SOCKET_BAD;
    int tags_ = 0;
    ImapLineReader lines_{kLongestLiteral};
    QString error_;
};

// "UIDVALIDITY 123" in the response to EXAMINE.
quint32 UidValidity(const QByteArrayList& examined) {
    for (const QByteArray& line : examined) {
        const qsizetype at = line.indexOf("[UIDVALIDITY ");
        if (at < 0)
            continue;
        const qsizetype start = at + 13;
        return line.mid(start, line.indexOf(']', start) - start).toUInt();
    }
    return 0;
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

MailboxRead ImapClient::ReadEach(const MailboxPosition& since, const QByteArrayList& fields,
                                 const std::function<bool(const QByteArray& header)>& wantsText,
                                 const std::function<void(FetchedMail&& mail)>& each) const {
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
    QElapsedTimer started;
    started.start();
    if (const CURLcode code = curl_easy_perform(handle); code != CURLE_OK)
        return {.error = DescribeLogin(server_, code, details)};

    Session session(handle, server_, started);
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
    read.position.uidValidity = UidValidity(examined->lines);
    const bool sameInbox = read.position.uidValidity == since.uidValidity;
    const quint32 after = sameInbox ? since.lastUid : 0;
    read.position.lastUid = after;
    const std::optional<Response> listed =
        session.Run("UID SEARCH UID " + QByteArray::number(after + 1) + ":*");
    if (!listed || !listed->ok())
        return {.error = failed(listed, u"list the messages"_s)};
    std::vector<quint32> uids = ParseSearchResponses(listed->lines);
    // "n:*" names the newest message even when it is older than n.
    std::erase_if(uids, [after](quint32 uid) { return uid <= after; });
    std::sort(uids.begin(), uids.end());
    uids.erase(std::unique(uids.begin(), uids.end()), uids.end());

    // The messages of the UIDs [from, to) (in order, at most kUidsPerRequest), fetched with
    // `items`: only what was asked for, since a server may add any message it likes.
    using UidIterator = std::vector<quint32>::const_iterator;
    const auto fetch = [&](UidIterator from, UidIterator to, const QByteArray& items,
                           const QString& doing,
                           std::map<quint32, QByteArray>& found) -> std::optional<QString> {
        if (from == to)
            return std::nullopt;
        const std::optional<Response> fetched =
            session.Run("UID FETCH " + UidSet(from, to) + " (UID " + items + ')');
        if (!fetched || !fetched->ok())
            return failed(fetched, doing);
        found = ParseFetchResponses(fetched->lines);
        std::erase_if(found,
                      [&](const auto& mail) { return !std::binary_search(from, to, mail.first); });
        return std::nullopt;
    };

    // A batch at a time, each handed over before the next is asked for, so that no more
    // than one batch is held however big the inbox (or however much a server sends).
    const QByteArray headerItem = "BODY.PEEK[HEADER.FIELDS (" + fields.join(' ') + ")]";
    const QByteArray textItem = "BODY.PEEK[]<0." + QByteArray::number(kLongestText) + '>';
    for (auto from = uids.cbegin(); from != uids.cend();) {
        const auto to = uids.cend() - from > kUidsPerRequest ? from + kUidsPerRequest : uids.cend();
        std::map<quint32, QByteArray> headers;
        if (auto error = fetch(from, to, headerItem, u"send the messages' headers"_s, headers))
            return {.error = *std::move(error)};
        std::vector<quint32> wanted;
        for (const auto& [uid, header] : headers)
            if (wantsText(header))
                wanted.push_back(uid);
        std::map<quint32, QByteArray> texts;
        if (auto error =
                fetch(wanted.cbegin(), wanted.cend(), textItem, u"send a message"_s, texts))
            return {.error = *std::move(error)};
        for (auto& [uid, header] : headers) {
            read.position.lastUid = std::max(read.position.lastUid, uid);
            FetchedMail mail{uid, std::move(header)};
            if (const auto text = texts.find(uid); text != texts.end())
                mail.text = std::move(text->second);
            each(std::move(mail));
        }
        from = to;
    }
    session.Run("LOGOUT");
    return read;
}

MailboxRead
ImapClient::ReadNew(const MailboxPosition& since, const QByteArrayList& fields,
                    const std::function<bool(const QByteArray& header)>& wantsText) const {
    std::vector<FetchedMail> mails;
    MailboxRead read = ReadEach(since, fields, wantsText,
                                [&mails](FetchedMail&& mail) { mails.push_back(std::move(mail)); });
    if (read.error.isEmpty())
        read.mails = std::move(mails);
    return read;
}
