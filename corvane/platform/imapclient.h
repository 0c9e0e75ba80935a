#pragma once

#include <chrono>
#include <functional>
#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <vector>

// The mailbox where replies arrive: the server, its port (993 means TLS from the first
// byte, any other port must offer STARTTLS), the login (never sent without TLS), whether the
// server's own certificate is accepted, and the time-outs.
struct ImapServer {
    QString host;
    int port = 993;
    QString user;
    QString password;
    // Accept a certificate that no authority signed (a self-signed one). The name in the
    // certificate must still match the host.
    bool allowSelfSigned = false;
    // With allowSelfSigned: when set ("sha256//" and the base64 of the SHA-256 of the key),
    // only a certificate with this public key is accepted.
    QByteArray pinnedPublicKey;
    std::chrono::milliseconds connectTimeout = std::chrono::seconds(20);
    // The longest wait for any one reply of the server, and for the whole read (login
    // included), however the server trickles its bytes.
    std::chrono::milliseconds replyTimeout = std::chrono::seconds(60);
    std::chrono::milliseconds totalTimeout = std::chrono::seconds(600);
};

// How far the inbox has been read: its UIDVALIDITY and the highest UID read. UIDs count
// only under the same UIDVALIDITY; when the server's changes, the inbox is read again.
struct MailboxPosition {
    quint32 uidValidity = 0; // 0: never read
    quint32 lastUid = 0;
    bool operator==(const MailboxPosition&) const = default;
};

struct FetchedMail {
    quint32 uid = 0;
    QByteArray header;    // the fields asked for, as the message has them
    QByteArray text = {}; // the whole message (its start), only when it was asked for
};

struct MailboxRead {
    QString error = {}; // empty: read
    MailboxPosition position = {};
    std::vector<FetchedMail> mails = {}; // by UID
};

// Reads the inbox over libcurl's IMAP (login and TLS), without changing it: no flag is set,
// nothing is moved.
class ImapClient {
public:
    // At most this much of a message's whole text is read.
    static constexpr qsizetype kLongestText = 256 * 1024;

    explicit ImapClient(ImapServer server);

    // The messages newer than `since` (all of them when the inbox's UIDVALIDITY is another):
    // the header `fields` of each, then the whole text (its start) of those whose header
    // `wantsText` picks, a few hundred messages per request. A server that sends more than
    // that can hold, or does not finish within the total time-out, ends the read with an
    // error. Blocks until done, so callers run it beside the window (RunWhileWaiting).
    MailboxRead ReadNew(const MailboxPosition& since, const QByteArrayList& fields,
                        const std::function<bool(const QByteArray& header)>& wantsText) const;
    // The same, each message handed to `each` as its request's answer comes and kept no
    // longer (`mails` of the result stays empty): a read of any size holds one request's
    // messages at a time. On an error, the messages handed over so far are all there is.
    MailboxRead ReadEach(const MailboxPosition& since, const QByteArrayList& fields,
                         const std::function<bool(const QByteArray& header)>& wantsText,
                         const std::function<void(FetchedMail&& mail)>& each) const;

private:
    ImapServer server_;
};
