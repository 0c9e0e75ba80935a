#include "corvane/platform/workerwait.h"

#include <QEventLoop>
#include <thread>

void RunWhileWaiting(const std::function<void()>& work) {
    QEventLoop loop;
    std::thread worker([&] {
        work();
        // Queued: delivered inside exec() even when the work ends before the loop starts.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
}
