#include "politetransfer.h"

#include "robotscache.h"

#include <QPointer>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

PoliteTransfer::PoliteTransfer(RobotsCache& robots, QObject* parent)
    : QObject(parent), robots_(robots) {
    connect(&http_, &HttpTransfer::DocumentReceived, this, &PoliteTransfer::DocumentReceived);
    connect(&http_, &HttpTransfer::TransferFailed, this, &PoliteTransfer::TransferFailed);
}

void PoliteTransfer::SetUserAgent(const QString& agent) {
    http_.SetUserAgent(agent);
}

void PoliteTransfer::SetRespectRobots(bool respect) {
    respect_ = respect;
}

QString PoliteTransfer::DisallowedReason(const QUrl& page) {
    // A password in the address stays out of the text, which is logged and shown.
    QUrl robots = page.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
    robots.setPath(u"/robots.txt"_s);
    return u"%1 does not allow %2"_s.arg(robots.toString(), page.toString(QUrl::RemovePassword));
}

void PoliteTransfer::OpenURL(const QString& url) {
    const QString address = url.left(url.indexOf(QChar(u'\0')));
    const QUrl page(address);
    const QString scheme = page.scheme().toLower();
    if (!respect_ || page.host().isEmpty() || (scheme != "http"_L1 && scheme != "https"_L1)) {
        http_.OpenURL(address);
        return;
    }
    const quint64 generation = generation_;
    robots_.WithRules(page, [this, guard = QPointer<PoliteTransfer>(this), page, address,
                             generation](const RobotsRules& rules) {
        if (guard.isNull() || generation != generation_)
            return;
        QString pathAndQuery = page.path(QUrl::FullyEncoded);
        if (page.hasQuery())
            pathAndQuery += u'?' + page.query(QUrl::FullyEncoded);
        if (rules.Allows(pathAndQuery)) {
            sendWhenDue(page, address, generation);
            return;
        }
        // Like every outcome, the refusal comes from the event loop.
        QTimer::singleShot(0, this, [this, page, generation] {
            if (generation != generation_)
                return;
            const QString reason = DisallowedReason(page);
            emit RobotsRefused(reason);
            if (generation == generation_)
                emit TransferFailed(0, reason);
        });
    });
}

void PoliteTransfer::sendWhenDue(const QUrl& page, const QString& url, quint64 generation) {
    const std::chrono::milliseconds wait = robots_.WaitBefore(page);
    if (wait.count() > 0) {
        QTimer::singleShot(wait, Qt::PreciseTimer, this, [this, page, url, generation] {
            if (generation == generation_)
                sendWhenDue(page, url, generation);
        });
        return;
    }
    robots_.NoteRequest(page);
    http_.OpenURL(url);
}

void PoliteTransfer::Abort() {
    ++generation_;
    http_.Abort();
}
