#pragma once

#include <chrono>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QTimer>
#include <vector>

struct Event {
    bool received = false;
    QString text; // the document, or the failure reason
    QString url;  // the final address of a document
    int status = 0;
};

// Records every event of one transfer component (HttpTransfer or one with its signals).
class EventLog {
public:
    template <class Transfer> explicit EventLog(Transfer& http) {
        QObject::connect(&http, &Transfer::DocumentReceived,
                         [this](const QString& document, const QString& url) {
                             events.push_back({true, document, url, 0});
                         });
        QObject::connect(&http, &Transfer::TransferFailed,
                         [this](int status, const QString& reason) {
                             events.push_back({false, reason, QString(), status});
                         });
    }
    // Pumps events until `count` events have come or the wait is over.
    bool waitFor(std::size_t count,
                 std::chrono::milliseconds wait = std::chrono::milliseconds(8000)) {
        QElapsedTimer clock;
        clock.start();
        while (events.size() < count && clock.elapsed() < wait.count()) {
            QEventLoop loop;
            QTimer::singleShot(std::chrono::milliseconds(20), &loop, &QEventLoop::quit);
            loop.exec();
        }
        return events.size() >= count;
    }
    std::vector<Event> events;
};
