#pragma once

#include "httptransfer.h"

#include <QObject>
#include <QString>
#include <QUrl>

class RobotsCache;

// HttpTransfer for the pages of other people's sites. While robots.txt is respected, each
// OpenURL first learns the site's rules from the cache: a page the rules do not allow
// is not asked for and ends in TransferFailed (status 0, a reason that names the
// site's robots.txt), and an allowed one waits for the site's crawl delay since its last
// request. Otherwise requests go out exactly as HttpTransfer sends them.
class PoliteTransfer : public QObject {
    Q_OBJECT
public:
    explicit PoliteTransfer(RobotsCache& robots, QObject* parent = nullptr);

    void SetUserAgent(const QString& agent);
    // For the requests started from now on.
    void SetRespectRobots(bool respect);
    // Starts one GET; the address ends at its first NUL character. Exactly one event
    // follows, from the event loop.
    void OpenURL(const QString& url);
    // Abandons every request in progress, waiting or sent: none of them reports anything.
    void Abort();

    // The reason a page is not asked for.
    static QString DisallowedReason(const QUrl& page);

signals:
    void DocumentReceived(const QString& document, const QString& url);
    void TransferFailed(int status, const QString& reason);
    // Just before the TransferFailed of a page the site's robots.txt does not allow.
    void RobotsRefused(const QString& reason);

private:
    void sendWhenDue(const QUrl& page, const QString& url, quint64 generation);

    RobotsCache& robots_;
    HttpTransfer http_;
    bool respect_ = false;
    quint64 generation_ = 0; // grows with every Abort, so that waiting requests drop out
};
