#include "corvane/campaign/mailboxfindings.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

// One header block: its fields unfolded, in order.
class HeaderFields {
public:
    explicit HeaderFields(const QByteArray& block) {
        QByteArray text = block;
        text.replace("\r\n", "\n");
        for (const QByteArray& line : text.split('\n')) {
            if ((line.startsWith(' ') || line.startsWith('\t')) && !fields_.empty()) {
                fields_.back().second += ' ' + line.trimmed();
                continue;
            }
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                fields_.emplace_back(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
        }
    }

    bool Has(const char* name) const { return find(name) != nullptr; }
    // The first field of this name (any case); empty when none.
    QByteArray Value(const char* name) const {
        const QByteArray* value = find(name);
        return value != nullptr ? *value : QByteArray();
    }
    // Every field of this name, joined by spaces.
    QByteArray AllValues(const char* name) const {
        QByteArrayList values;
        for (const auto& [field, value] : fields_)
            if (field.compare(name, Qt::CaseInsensitive) == 0)
                values += value;
        return values.join(' ');
    }

private:
    const QByteArray* find(const char* name) const {
        for (const auto& [field, value] : fields_)
            if (field.compare(name, Qt::CaseInsensitive) == 0)
                return &value;
        return nullptr;
    }

    std::vector<std::pair<QByteArray, QByteArray>> fields_;
};

// "<a@b>" -> "a@b".
QString BareId(const QString& id) {
    QString bare = id.trimmed();
    if (bare.startsWith(u'<') && bare.endsWith(u'>'))
        bare = bare.mid(1, bare.size() - 2);
    return bare.trimmed();
}

// The first value of a "type/subtype; name=value; ..." field, lower-case.
QByteArray MainValue(const QByteArray& field) {
    const qsizetype end = field.indexOf(';');
    return (end < 0 ? field : field.left(end)).trimmed().toLower();
}

QByteArray Parameter(const QByteArray& field, const QByteArray& name) {
    for (const QByteArray& part : field.split(';').mid(1)) {
        const qsizetype equals = part.indexOf('=');
        if (equals < 0 || part.left(equals).trimmed().toLower() != name)
            continue;
        QByteArray value = part.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

// A header block and what follows its blank line.
std::pair<QByteArray, QByteArray> SplitEntity(const QByteArray& entity) {
    QByteArray text = entity;
    text.replace("\r\n", "\n");
    if (text.startsWith('\n'))
        return {{}, text.mid(1)};
    const qsizetype blank = text.indexOf("\n\n");
    if (blank < 0)
        return {text, {}};
    return {text.left(blank), text.mid(blank + 2)};
}

// The parts of a multipart body, each as header block and content (transfer encoding
// undone).
std::vector<std::pair<HeaderFields, QByteArray>> Parts(const QByteArray& body,
                                                       const QByteArray& boundary) {
    std::vector<std::pair<HeaderFields, QByteArray>> parts;
    if (boundary.isEmpty())
        return parts;
    const QByteArray delimiter = "\n--" + boundary;
    const QByteArray text = '\n' + body;
    qsizetype at = text.indexOf(delimiter);
    while (at >= 0) {
        const qsizetype start = text.indexOf('\n', at + 1);
        if (start < 0 || text.mid(at + delimiter.size(), 2) == "--")
            break;
        const qsizetype next = text.indexOf(delimiter, start);
        const auto [header, content] =
            SplitEntity(text.mid(start + 1, (next < 0 ? text.size() : next) - start - 1));
        HeaderFields fields(header);
        const QByteArray encoding = fields.Value("Content-Transfer-Encoding").trimmed().toLower();
        parts.emplace_back(fields,
                           encoding == "base64" ? QByteArray::fromBase64(content) : content);
        at = next;
    }
    return parts;
}

// The blocks of fields of a delivery-status part, split at blank lines.
QByteArrayList Blocks(const QByteArray& content) {
    QByteArray text = content;
    text.replace("\r\n", "\n");
    QByteArrayList blocks;
    qsizetype at = 0;
    for (qsizetype blank = text.indexOf("\n\n"); blank >= 0; blank = text.indexOf("\n\n", at)) {
        blocks += text.mid(at, blank - at);
        at = blank + 2;
    }
    blocks += text.mid(at);
    return blocks;
}

// "rfc822; someone@example.org" -> "someone@example.org".
QString TypedAddress(const QByteArray& value) {
    return BareId(QString::fromUtf8(value.mid(value.indexOf(';') + 1)));
}

struct FailedDelivery {
    QString returnedMessageId;
    std::vector<std::pair<QString, QString>> recipients; // address, what the server said
};

FailedDelivery ReadDeliveryReport(const QByteArray& text) {
    FailedDelivery failed;
    const auto [header, body] = SplitEntity(text);
    const QByteArray boundary = Parameter(HeaderFields(header).Value("Content-Type"), "boundary");
    for (const auto& [fields, content] : Parts(body, boundary)) {
        const QByteArray type = MainValue(fields.Value("Content-Type"));
        if (type == "message/delivery-status" || type == "message/global-delivery-status") {
            // A block for the message, then one per recipient, blank lines between.
            for (const QByteArray& block : Blocks(content)) {
                const HeaderFields recipient(block);
                if (MainValue(recipient.Value("Action")) != "failed")
                    continue;
                const QByteArray address = recipient.Has("Final-Recipient")
                                               ? recipient.Value("Final-Recipient")
                                               : recipient.Value("Original-Recipient");
                QByteArray said = recipient.Value("Diagnostic-Code");
                said = said.isEmpty() ? "status " + recipient.Value("Status")
                                      : said.mid(said.indexOf(';') + 1).trimmed();
                failed.recipients.emplace_back(TypedAddress(address), QString::fromUtf8(said));
            }
        } else if (type == "message/rfc822" || type == "text/rfc822-headers" ||
                   type == "message/global" || type == "message/global-headers") {
            failed.returnedMessageId =
                QString::fromUtf8(HeaderFields(SplitEntity(content).first).Value("Message-ID"));
        }
    }
    return failed;
}

std::optional<MailboxFinding> Bounce(const QByteArray& text, const SentMailIndex& ours,
                                     const QDateTime& date) {
    const FailedDelivery failed = ReadDeliveryReport(text);
    if (failed.recipients.empty())
        return std::nullopt;
    const QString returned = failed.returnedMessageId.isEmpty()
                                 ? QString()
                                 : ours.Referenced(failed.returnedMessageId.toUtf8());
    for (const auto& [address, said] : failed.recipients) {
        const QString id = returned.isEmpty() ? ours.LatestTo(address) : returned;
        if (!id.isEmpty())
            return MailboxFinding{id, FindingKind::Bounce, date,
                                  u"Delivery to %1 failed: %2"_s.arg(address, said)};
    }
    return std::nullopt;
}

// Why the message was sent by a program; empty when nothing says so.
QString AutomaticMark(const HeaderFields& fields) {
    const QByteArray submitted = MainValue(fields.Value("Auto-Submitted"));
    if (!submitted.isEmpty() && submitted != "no")
        return u"Auto-Submitted: "_s + QString::fromUtf8(submitted);
    for (const char* name : {"X-Autoreply", "X-Autorespond"})
        if (fields.Has(name))
            return QString::fromLatin1(name);
    const QByteArray precedence = MainValue(fields.Value("Precedence"));
    if (precedence == "auto_reply" || precedence == "bulk" || precedence == "junk")
        return u"Precedence: "_s + QString::fromUtf8(precedence);
    if (fields.Has("Return-Path") &&
        BareId(QString::fromUtf8(fields.Value("Return-Path"))).isEmpty())
        return u"empty Return-Path"_s;
    return {};
}

QString SenderAddress(const QByteArray& from) {
    static const QRegularExpression bracketed(u"<([^<>]*)>"_s);
    const QString text = QString::fromUtf8(from);
    const QRegularExpressionMatch match = bracketed.match(text);
    return match.hasMatch() ? match.captured(1).trimmed() : text.trimmed();
}

} // namespace

SentMailIndex SentMailIndex::FromHistories(const std::vector<OutreachHistory>& histories) {
    SentMailIndex index;
    for (const OutreachHistory& history : histories)
        for (const SentMail& sent : history.Sent)
            index.Add(sent.MessageId, history.ContactEmail, sent.SentAt);
    return index;
}

void SentMailIndex::Add(const QString& messageId, const QString& recipient,
                        const QDateTime& sentAt) {
    const QString bare = BareId(messageId);
    if (bare.isEmpty())
        return;
    const QString sent = u'<' + bare + u'>';
    ids_[bare] = sent;
    auto& latest = latestTo_[recipient.trimmed().toLower()];
    if (latest.second.isEmpty() || sentAt >= latest.first)
        latest = {sentAt, sent};
}

QString SentMailIndex::Referenced(const QByteArray& messageIds) const {
    static const QRegularExpression id(u"<([^<>]+)>"_s);
    QString found;
    for (const QRegularExpressionMatch& match : id.globalMatch(QString::fromUtf8(messageIds)))
        if (const auto ours = ids_.find(match.captured(1).trimmed()); ours != ids_.end())
            found = ours->second;
    return found;
}

QString SentMailIndex::LatestTo(const QString& address) const {
    const auto found = latestTo_.find(address.trimmed().toLower());
    return found == latestTo_.end() ? QString() : found->second.second;
}

QByteArrayList ClassifiedHeaderFields() {
    return {"MESSAGE-ID",  "IN-REPLY-TO",   "REFERENCES", "AUTO-SUBMITTED",
            "X-AUTOREPLY", "X-AUTORESPOND", "PRECEDENCE", "CONTENT-TYPE",
            "FROM",        "DATE",          "SUBJECT",    "RETURN-PATH"};
}

bool IsDeliveryReport(const QByteArray& header) {
    const QByteArray type = HeaderFields(header).Value("Content-Type");
    return MainValue(type) == "multipart/report" &&
           Parameter(type, "report-type").toLower() == "delivery-status";
}

std::optional<MailboxFinding> ClassifyMessage(const QByteArray& header, const QByteArray& text,
                                              const SentMailIndex& ours,
                                              const QDateTime& received) {
    const HeaderFields fields(header);
    QDateTime date =
        QDateTime::fromString(QString::fromLatin1(fields.Value("Date")), Qt::RFC2822Date);
    if (!date.isValid())
        date = received;
    if (IsDeliveryReport(header))
        return Bounce(text, ours, date);

    // In-Reply-To names the message answered; References the thread, the latest last.
    QString answered = ours.Referenced(fields.AllValues("In-Reply-To"));
    if (answered.isEmpty())
        answered = ours.Referenced(fields.AllValues("References"));
    if (answered.isEmpty())
        return std::nullopt;
    const QString from = SenderAddress(fields.Value("From"));
    if (const QString mark = AutomaticMark(fields); !mark.isEmpty())
        return MailboxFinding{answered, FindingKind::AutomaticReply, date,
                              u"Automatic reply from %1 (%2)"_s.arg(from, mark)};
    return MailboxFinding{answered, FindingKind::Reply, date, u"Reply from %1"_s.arg(from)};
}
