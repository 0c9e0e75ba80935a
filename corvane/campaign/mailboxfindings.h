#pragma once

#include "corvane/report/reportitem.h"

#include <map>
#include <optional>
#include <QByteArray>
#include <QByteArrayList>
#include <QDateTime>
#include <QString>
#include <vector>

// What a message in the inbox says about a mail we sent.
enum class FindingKind {
    Reply,          // a person answered: the row is replied, its follow-ups stop
    AutomaticReply, // an answer no person wrote (vacation, auto-responder): nothing changes
    Bounce,         // the mail could not be delivered: the address failed
};

struct MailboxFinding {
    QString messageId; // ours, as sent ("<...>")
    FindingKind kind;
    QDateTime date;
    QString reason;
    bool operator==(const MailboxFinding&) const = default;
};

// The mails we sent, by Message-ID and by recipient, to match the inbox against.
class SentMailIndex {
public:
    static SentMailIndex FromHistories(const std::vector<OutreachHistory>& histories);
    void Add(const QString& messageId, const QString& recipient, const QDateTime& sentAt);

    // Our Message-ID ("<...>") that the list of message ids (In-Reply-To, References) names,
    // the last one named when several are; empty when none.
    QString Referenced(const QByteArray& messageIds) const;
    // The latest mail we sent to this address; empty when none.
    QString LatestTo(const QString& address) const;

private:
    std::map<QString, QString> ids_;                            // bare id -> as sent
    std::map<QString, std::pair<QDateTime, QString>> latestTo_; // lower-case address
};

// The header fields a message is classified by (for an IMAP HEADER.FIELDS request).
QByteArrayList ClassifiedHeaderFields();

// Whether a header (Content-Type) makes a message a delivery status notification, whose
// whole text is needed to tell which mail failed.
bool IsDeliveryReport(const QByteArray& header);

// What one message says about our mails, from its header fields and (for a delivery status
// notification) its whole text; nothing when it is about none of them.
// - Bounce: a delivery status notification (multipart/report; report-type=delivery-status)
//   with "Action: failed", matched by the Message-ID of the returned message, or failing
//   that by the failed recipient (the latest mail to it).
// - Automatic reply: answers one of our mails (In-Reply-To, References) and is marked as
//   sent by a program: Auto-Submitted other than "no" (RFC 3834), X-Autoreply,
//   X-Autorespond, Precedence auto_reply/bulk/junk, or an empty Return-Path (<>), which
//   only automatic mail has. A subject such as "Out of office" is not enough: a person's
//   answer may carry it, and taking a person's answer for an automatic one would send a
//   follow-up to someone who replied, the worse mistake.
// - Reply: answers one of our mails and is none of the above.
// The date is the message's Date, or `received` when it has none that reads.
std::optional<MailboxFinding> ClassifyMessage(const QByteArray& header, const QByteArray& text,
                                              const SentMailIndex& ours, const QDateTime& received);
