// The cost of one protocol call round trip ("echo" with a short text) against a bare
// line echo between the same two kinds of processes over the same pipes, both driven
// by a nested event loop on our side, measured in the same run. Also prints how long a
// child takes from its start to its first answered call, and its peak memory.
#include "fernwick/rpc/childpeer.h"
#include "meancapture.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kServer = QStringLiteral(RPC_BENCH_SERVER);

void BM_ProtocolCall(benchmark::State& state) {
    rpc::ChildPeer peer(kServer, {});
    const QJsonArray args{u"hello"_s};
    for (auto _ : state) {
        const QJsonValue result = peer.Call(u"echo"_s, args);
        benchmark::DoNotOptimize(result);
    }
    if (peer.IsLost())
        state.SkipWithError("the child was lost");
}
BENCHMARK(BM_ProtocolCall)->UseRealTime();

void BM_PipeEcho(benchmark::State& state) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(kServer, {u"--echo"_s});
    if (!child.waitForStarted()) {
        state.SkipWithError("the child did not start");
        return;
    }
    const QByteArray line = "hello\n";
    QByteArray received;
    QEventLoop* waiting = nullptr;
    QObject::connect(&child, &QProcess::readyReadStandardOutput, [&] {
        received += child.readAllStandardOutput();
        if (waiting && received.endsWith('\n'))
            waiting->quit();
    });
    for (auto _ : state) {
        received.clear();
        child.write(line);
        QEventLoop loop;
        waiting = &loop;
        if (!received.endsWith('\n'))
            loop.exec();
        waiting = nullptr;
        if (received != line) {
            state.SkipWithError("wrong echo");
            break;
        }
    }
    child.closeWriteChannel();
    if (!child.waitForFinished(2000)) {
        child.kill();
        child.waitForFinished();
    }
}
BENCHMARK(BM_PipeEcho)->UseRealTime();

// The line "VmHWM: ... kB" of a process, or an empty text.
QByteArray peakMemory(qint64 pid) {
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).simplified();
    }
    return {};
}

void printChildStart() {
    QElapsedTimer clock;
    clock.start();
    rpc::ChildPeer peer(kServer, {});
    try {
        peer.Call(u"echo"_s, {u"hello"_s});
    } catch (const rpc::CallError& error) {
        std::printf("child start to first answer: failed (%s)\n", error.what());
        return;
    }
    std::printf("child start to first answer: %.1f ms\n", double(clock.nsecsElapsed()) / 1e6);
    const QByteArray peak = peakMemory(peer.ProcessId());
    std::printf("child peak memory (VmHWM): %s\n", peak.isEmpty() ? "unknown" : peak.constData());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return EXIT_FAILURE;
    printChildStart();

    MeanCapture reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double call = reporter.mean("BM_ProtocolCall");
    const double echo = reporter.mean("BM_PipeEcho");
    if (call <= 0 || echo <= 0)
        std::printf("protocol call / pipe echo round trip: not measured\n");
    else
        std::printf("protocol call / pipe echo round trip: %.2f\n", call / echo);
    return EXIT_SUCCESS;
}
