// Feeds arbitrary messages to the classification of the inbox's mail (reply, automatic
// reply, bounce). Input: one whole message; its header (up to the first blank line) stands
// for the header fields the client fetches, and the whole of it for the text read of a
// delivery status notification. A finding must name one of our mails, be a bounce exactly
// when the header makes the message a delivery report, and come out the same twice.

#include "corvane/campaign/mailboxfindings.h"

#include <cstddef>
#include <cstdint>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;

namespace {

const QDateTime kReceived(QDate(2026, 12, 20), QTime(8, 0), QTimeZone::utc());

SentMailIndex Ours() {
    SentMailIndex ours;
    ours.Add(u"<m1@mine.example>"_s, u"a@partner.example"_s, kReceived.addDays(-10));
    ours.Add(u"<m2@mine.example>"_s, u"b@partner.example"_s, kReceived.addDays(-9));
    ours.Add(u"<m3@mine.example>"_s, u"a@partner.example"_s, kReceived.addDays(-3));
    return ours;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const SentMailIndex ours = Ours();
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype blank = text.indexOf("\r\n\r\n");
    const QByteArray header = blank < 0 ? text : text.left(blank + 4);

    const std::optional<MailboxFinding> finding = ClassifyMessage(header, text, ours, kReceived);
    if (finding != ClassifyMessage(header, text, ours, kReceived))
        __builtin_trap();
    if (!finding)
        return 0;
    const QString& id = finding->messageId;
    if (id != u"<m1@mine.example>"_s && id != u"<m2@mine.example>"_s &&
        id != u"<m3@mine.example>"_s)
        __builtin_trap();
    if ((finding->kind == FindingKind::Bounce) != IsDeliveryReport(header))
        __builtin_trap();
    if (!finding->date.isValid())
        __builtin_trap();
    return 0;
}
