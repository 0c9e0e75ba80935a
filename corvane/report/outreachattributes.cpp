#include "outreachattributes.h"

#include "corvane/platform/xmlelement.h"

#include <algorithm>
#include <optional>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace outreachattributes {

namespace {

const QString kContactEmail = u"ContactEmail"_s;
const QString kMailsSent = u"MailsSent"_s;
const QString kRepliedOn = u"RepliedOn"_s;
const QString kBounceReason = u"BounceReason"_s;

constexpr QChar kMailSeparator = u' ';
constexpr QChar kFieldSeparator = u';';
constexpr QChar kEscape = u'%';
constexpr int kFields = 4;

bool needsEscape(QChar c) {
    return c == kEscape || c == kFieldSeparator || c == kMailSeparator || c.unicode() < 0x20 ||
           c.unicode() == 0x7f;
}

QString escaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (needsEscape(c)) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += kEscape;
            out += QLatin1Char(kHex[c.unicode() >> 4]);
            out += QLatin1Char(kHex[c.unicode() & 0xf]);
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<QString> unescaped(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != kEscape) {
            out += text[i];
            continue;
        }
        const QStringView digits = text.mid(i + 1, 2);
        const auto isHex = [](QChar c) {
            return (c >= u'0' && c <= u'9') || (c.toLower() >= u'a' && c.toLower() <= u'f');
        };
        if (digits.size() != 2 || !std::all_of(digits.begin(), digits.end(), isHex) ||
            digits[0] > u'7')
            return std::nullopt;
        out += QChar(digits.toUShort(nullptr, 16));
        i += 2;
    }
    return out;
}

QString sentAtText(const QDateTime& sentAt) {
    const QDateTime utc = sentAt.toUTC();
    return utc.toString(utc.time().msec() == 0 ? Qt::ISODate : Qt::ISODateWithMs);
}

QString mailsText(const std::vector<SentMail>& mails) {
    QStringList parts;
    for (const SentMail& mail : mails)
        parts << QStringList{sentAtText(mail.SentAt), QString::number(mail.Step),
                             escaped(mail.Template), escaped(mail.MessageId)}
                     .join(kFieldSeparator);
    return parts.join(kMailSeparator);
}

std::optional<SentMail> mail(QStringView text) {
    const QList<QStringView> fields = text.split(kFieldSeparator);
    if (fields.size() != kFields)
        return std::nullopt;
    const QDateTime sentAt = QDateTime::fromString(fields[0].toString(), Qt::ISODateWithMs);
    bool number = false;
    const int step = fields[1].toInt(&number);
    const std::optional<QString> templateName = unescaped(fields[2]);
    const std::optional<QString> messageId = unescaped(fields[3]);
    if (!sentAt.isValid() || !number || step < 0 || !templateName || !messageId)
        return std::nullopt;
    return SentMail{sentAt.toUTC(), *templateName, *messageId, step};
}

std::vector<SentMail> mails(const QString& text) {
    std::vector<SentMail> found;
    for (const QStringView part : QStringView(text).split(kMailSeparator, Qt::SkipEmptyParts))
        if (const std::optional<SentMail> one = mail(part))
            found.push_back(*one);
    return found;
}

} // namespace

void Write(const OutreachHistory& outreach, XmlElement& element) {
    if (outreach == OutreachHistory())
        return;
    if (!outreach.ContactEmail.isEmpty())
        element.SetAttribute(kContactEmail, outreach.ContactEmail);
    if (!outreach.Sent.empty())
        element.SetAttribute(kMailsSent, mailsText(outreach.Sent));
    if (!outreach.RepliedOn.isNull())
        element.SetAttribute(kRepliedOn, outreach.RepliedOn.toString(Qt::ISODate));
    if (!outreach.BounceReason.isEmpty())
        element.SetAttribute(kBounceReason, outreach.BounceReason);
}

OutreachHistory Read(const std::vector<std::pair<QString, QString>>& attributes) {
    OutreachHistory outreach;
    for (const auto& [name, value] : attributes) {
        if (name == kContactEmail)
            outreach.ContactEmail = value;
        else if (name == kMailsSent)
            outreach.Sent = mails(value);
        else if (name == kRepliedOn)
            outreach.RepliedOn = QDate::fromString(value, Qt::ISODate);
        else if (name == kBounceReason)
            outreach.BounceReason = value;
    }
    return outreach;
}

} // namespace outreachattributes
