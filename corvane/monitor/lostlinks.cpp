#include "lostlinks.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QVariantMap>

using namespace Qt::Literals::StringLiterals;

namespace lostlinks {

constexpr int kPartnersNamed = 3;
// Long enough for a notification service that starts on demand.
constexpr int kCallTimeoutMs = 5000;

Notice LostLinksNotice(const QString& reportName, const QStringList& lostPartners) {
    const qsizetype count = lostPartners.size();
    Notice notice;
    notice.summary = count == 1 ? u"Corvane: link lost"_s : u"Corvane: %1 links lost"_s.arg(count);
    // The body may be read as markup: a partner's address is shown as it is.
    QStringList named;
    for (qsizetype i = 0; i < std::min<qsizetype>(count, kPartnersNamed); ++i)
        named << lostPartners[i].toHtmlEscaped();
    QString partners;
    if (count > kPartnersNamed)
        partners = named.join(u", "_s) + u" and %1 more"_s.arg(count - kPartnersNamed);
    else if (count > 1)
        partners = named.mid(0, count - 1).join(u", "_s) + u" and "_s + named.last();
    else
        partners = named.value(0);
    notice.body = partners + u" no longer linking to you.\nReport: "_s +
                  QFileInfo(reportName).fileName().toHtmlEscaped();
    return notice;
}

} // namespace lostlinks

bool AnnounceLostLinks(const QString& reportName, const QStringList& lostPartners) {
    if (lostPartners.isEmpty())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    const lostlinks::Notice notice = lostlinks::LostLinksNotice(reportName, lostPartners);
    QDBusMessage call = QDBusMessage::createMethodCall(
        u"org.freedesktop.Notifications"_s, u"/org/freedesktop/Notifications"_s,
        u"org.freedesktop.Notifications"_s, u"Notify"_s);
    const QVariantMap hints = {{u"desktop-entry"_s, u"corvane"_s}};
    call << u"Corvane"_s << uint(0) << u"corvane"_s << notice.summary << notice.body
         << QStringList() << hints << int(-1);
    const QDBusMessage reply = bus.call(call, QDBus::Block, lostlinks::kCallTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}
