// The server side of the protocol tests: a StdioPeer answering a few members.
//   echo [...]                 returns its arguments
//   add [numbers]              returns their sum
//   fail [text]                throws a CallError with the text
//   throwStd [text]            throws a std::runtime_error with the text
//   callBack [member, ...]     calls the client's member with the rest, returns its answer
//   callBackThenHang [member]  calls the client's member, then never answers
//   hang []                    never answers (runs an event loop of its own forever)
//   replyAfterNext [value, marker]  creates the marker file, blocks until more input
//                              is waiting, then returns the value
//   exit []                    ends the process at once with code 3
//   garbage [kind]             writes one malformed line, then never answers
//   keepRunning []             from now on, does not exit when the input ends
// On losing the client the program exits with code 0.
#include "fernwick/rpc/stdiopeer.h"

#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <stdexcept>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

[[noreturn]] void hangForever() {
    QEventLoop loop;
    loop.exec();
    std::abort();
}

void writeRaw(const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, std::size_t(left));
        if (written <= 0)
            std::_Exit(4);
        data += written;
        left -= written;
    }
}

QByteArray garbageLine(const QString& kind) {
    if (kind == "notJson"_L1)
        return "this is not json\n";
    if (kind == "notObject"_L1)
        return "[1,2,3]\n";
    if (kind == "noId"_L1)
        return R"({"result": 1})"
               "\n";
    if (kind == "fractionalId"_L1)
        return R"({"id": 1.5, "result": 1})"
               "\n";
    if (kind == "unknownReplyId"_L1)
        return R"({"id": 999999, "result": 1})"
               "\n";
    if (kind == "replyAndError"_L1)
        return R"({"id": 1, "result": 1, "error": "x"})"
               "\n";
    if (kind == "endlessLine"_L1)
        return QByteArray(17 * 1024 * 1024, 'x');
    return "?\n";
}

// The arguments after the first.
QJsonArray rest(QJsonArray args) {
    if (!args.isEmpty())
        args.removeFirst();
    return args;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    rpc::StdioPeer peer;
    bool keepRunning = false;
    QObject::connect(&peer, &rpc::Peer::Lost, &app, [&](const QString& reason) {
        std::fprintf(stderr, "rpc_test_server: client lost: %s\n", qPrintable(reason));
        if (!keepRunning)
            QCoreApplication::exit(0);
    });
    peer.SetHandler([&](const QString& member, const QJsonArray& args) -> QJsonValue {
        if (member == "echo"_L1)
            return args;
        if (member == "add"_L1) {
            double sum = 0;
            for (const QJsonValue& value : args)
                sum += value.toDouble();
            return sum;
        }
        if (member == "fail"_L1)
            throw rpc::CallError(args.at(0).toString());
        if (member == "throwStd"_L1)
            throw std::runtime_error(args.at(0).toString().toStdString());
        if (member == "callBack"_L1)
            return peer.Call(args.at(0).toString(), rest(args));
        if (member == "postThenReply"_L1) {
            peer.Post(args.at(0).toString(), rest(args));
            return true;
        }
        if (member == "callBackThenHang"_L1) {
            peer.Call(args.at(0).toString(), rest(args));
            hangForever();
        }
        if (member == "hang"_L1)
            hangForever();
        if (member == "replyAfterNext"_L1) {
            QFile marker(args.at(1).toString());
            if (!marker.open(QIODevice::WriteOnly))
                throw rpc::CallError(u"cannot create the marker"_s);
            marker.close();
            pollfd input{STDIN_FILENO, POLLIN, 0};
            ::poll(&input, 1, 10000);
            return args.at(0);
        }
        if (member == "exit"_L1)
            std::_Exit(3);
        if (member == "garbage"_L1) {
            writeRaw(garbageLine(args.at(0).toString()));
            hangForever();
        }
        if (member == "keepRunning"_L1) {
            keepRunning = true;
            return true;
        }
        throw rpc::CallError(u"unknown member: "_s + member);
    });
    return QCoreApplication::exec();
}
