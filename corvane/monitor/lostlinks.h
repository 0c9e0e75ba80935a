#pragma once

#include <QString>
#include <QStringList>

// Tells the user on the desktop that partners stopped linking: a notification through
// the desktop's notification service (org.freedesktop.Notifications on the session bus).
namespace lostlinks {

struct Notice {
    QString summary;
    QString body;
};

// The notification's text: how many links were lost, the first few partners by name and
// how many more, and the report.
Notice LostLinksNotice(const QString& reportName, const QStringList& lostPartners);

} // namespace lostlinks

// Shows the notice of the lost links; false, and nothing said, when there is no session
// bus or no notification service on it, or nothing was lost.
bool AnnounceLostLinks(const QString& reportName, const QStringList& lostPartners);
