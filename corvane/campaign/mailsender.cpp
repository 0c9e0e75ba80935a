/*
 * Drives one SMTP session from a thread of its own: Send and Close queue lambdas on onThread_,
 * which lives on that thread, so they run in the order asked and touch session_ only there.
 */
#include "corvane/campaign/mailsender.h"

MailSender::MailSender(SmtpServer server, QObject* parent)
    : QObject(parent), server_(std::move(server)), onThread_(std::make_unique<QObject>()) {
    // Made here, on the caller's thread, which starts the mail library before the thread
    // uses it.
    session_ = std::make_unique<SmtpSession>(server_);
    onThread_->moveToThread(&thread_);
    thread_.start();
}

MailSender::~MailSender() {
    // Queued behind any pending send, so the session closes after it and the thread quits before
    // wait returns.
    QMetaObject::invokeMethod(onThread_.get(), [this] {
        session_.reset();
        thread_.quit();
    });
    thread_.wait();
}

void MailSender::Send(const MailMessage& message, std::shared_ptr<SmtpCancel> cancel,
                      std::function<void()> beforeTheEnd) {
    QMetaObject::invokeMethod(onThread_.get(), [this, message, cancel = std::move(cancel),
                                                beforeTheEnd = std::move(beforeTheEnd)] {
        // After Close, the next message opens a fresh session with the same stored server.
        if (!session_)
            session_ = std::make_unique<SmtpSession>(server_);
        emit Sent(session_->Send(message, *cancel, beforeTheEnd));
    });
}

void MailSender::Close() {
    QMetaObject::invokeMethod(onThread_.get(), [this] { session_.reset(); });
}
