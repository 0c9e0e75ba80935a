#pragma once

#include "httptransfer.h"
#include "transferlimits.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// One GET from its first request to its one outcome: redirects followed, time-outs and
// the body cap enforced, the body decoded. Destroying it abandons the transfer silently.
class PendingTransfer : public QObject {
    Q_OBJECT
public:
    PendingTransfer(QNetworkAccessManager& manager, QByteArray userAgent, RequestHeaders headers,
                    TransferLimits limits, QObject* parent);
    ~PendingTransfer() override;

    void Start(const QString& address);

signals:
    void Received(const QString& document, const QString& url);
    void Failed(int status, const QString& reason);

private:
    void get(const QUrl& url);
    void onMetaDataChanged();
    void onReadyRead();
    void onFinished();
    void followRedirect(const QUrl& target);
    bool keepBody(const QByteArray& bytes);
    void fail(int status, const QString& reason);
    void dropReply();

    QNetworkAccessManager& manager_;
    const QByteArray userAgent_;
    RequestHeaders headers_;
    const TransferLimits limits_;
    QPointer<QNetworkReply> reply_;
    QUrl url_;
    QByteArray body_;
    int redirects_ = 0;
    // Why the peer's certificate was refused, when it was.
    QStringList certificateErrors_;
    QTimer idle_;
    QTimer total_;
};
