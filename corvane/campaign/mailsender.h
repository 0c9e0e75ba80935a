#pragma once

#include "corvane/platform/smtpclient.h"

#include <functional>
#include <memory>
#include <QObject>
#include <QString>
#include <QThread>

// Sends messages one after another on a thread of its own, so that the window keeps
// answering, over one SMTP session that stays open between them until Close.
class MailSender : public QObject {
    Q_OBJECT
public:
    explicit MailSender(SmtpServer server, QObject* parent = nullptr);
    // Waits for a send under way (cancel it first to end it at once) and closes the session.
    ~MailSender() override;

    // Sends the message on the thread after what was asked before; Sent tells how it went.
    // beforeTheEnd, when set, is called on the thread before the server can take it.
    void Send(const MailMessage& message, std::shared_ptr<SmtpCancel> cancel,
              std::function<void()> beforeTheEnd = {});
    // Closes the session on the thread once what was asked before is done; the next
    // message opens a new one.
    void Close();

signals:
    // Empty when the server took the message, else why not.
    void Sent(const QString& error);

private:
    SmtpServer server_;
    QThread thread_;
    std::unique_ptr<QObject> onThread_;    // runs what is asked of the thread
    std::unique_ptr<SmtpSession> session_; // used on the thread only
};
