#pragma once

#include <csignal>
#include <memory>
#include <QObject>

class QSocketNotifier;

// SIGINT (Ctrl+C) and SIGTERM turned into a Qt signal while this object lives: the
// handler only writes the signal's number into a pipe, and the event loop reads it.
// One at a time; the handlers that were there before come back when it goes.
class StopSignals : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

signals:
    void Received(int signalNumber);

private:
    // Sends Received for each signal the pipe holds.
    void takePending();

    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previousInterrupt_ {};
    struct sigaction previousTerminate_ {};
};
