#include "fernwick/rpc/childpeer.h"
#include "qtprinters.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kServer = QStringLiteral(RPC_TEST_SERVER);

// Runs the event loop for a while, as a message box would.
void pumpFor(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

// Gone for good: not even a zombie is left (kill works on zombies).
bool reaped(qint64 pid) {
    return pid > 0 && ::kill(pid_t(pid), 0) == -1 && errno == ESRCH;
}

// A child server with a record of what its peer reported.
struct Client {
    Client() : peer(kServer, {}) {
        QObject::connect(&peer, &rpc::Peer::Lost, [this](const QString& reason) {
            losses.push_back(reason);
            runningWhenLost = peer.IsRunning();
        });
    }
    rpc::ChildPeer peer;
    std::vector<QString> losses;
    bool runningWhenLost = true;
};

QJsonArray arrayOf(const char* json) {
    return QJsonDocument::fromJson(json).array();
}

// Values survive the trip there and back unchanged.
struct RoundTripCase {
    const char* name;
    const char* argsJson;
};

const RoundTripCase kRoundTrips[] = {
    {"Nothing", "[]"},
    {"Texts",
     R"(["", "two\nlines\r\n", "tab\tquote\"backslash\\", "Zürich – 東京 😀", "nul\u0000in"])"},
    {"Numbers", "[0, -1, 1.5, 9007199254740991, -2147483648, 1e300]"},
    {"OtherScalars", "[true, false, null]"},
    {"Nested", R"([[1, [2, [3, ["deep\n"]]]], {"key": [{"k": "v"}], "empty": {}}, []])"},
};

class RpcRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RpcRoundTrip, EchoReturnsTheArgumentsUnchanged) {
    Client client;
    const QJsonArray args = arrayOf(GetParam().argsJson);
    EXPECT_EQ(client.peer.Call(u"echo"_s, args), QJsonValue(args));
    EXPECT_TRUE(client.losses.empty());
}

INSTANTIATE_TEST_SUITE_P(RpcPeer, RpcRoundTrip, testing::ValuesIn(kRoundTrips),
                         [](const auto& test) { return std::string(test.param.name); });

// An error reply ends one call with the text, and the peer goes on working.
struct ErrorCase {
    const char* name;
    const char* member;
    const char* argsJson;
    const char* text;
};

const ErrorCase kErrors[] = {
    {"UnknownMember", "noSuchMember", "[]", "unknown member: noSuchMember"},
    {"CallErrorThrown", "fail", R"(["boom: ünïcode"])", "boom: ünïcode"},
    {"StdExceptionThrown", "throwStd", R"(["std says no"])", "std says no"},
    {"ClientHandlerThrowsBackThroughTheServer", "callBack", R"(["refuse"])", "client says no"},
    {"ClientLacksTheMember", "callBack", R"(["missing"])", "client has no missing"},
};

class RpcErrorReply : public testing::TestWithParam<ErrorCase> {};

TEST_P(RpcErrorReply, ThrowsCallErrorWithTheText) {
    const ErrorCase& c = GetParam();
    Client client;
    client.peer.SetHandler([](const QString& member, const QJsonArray&) -> QJsonValue {
        if (member == "refuse"_L1)
            throw rpc::CallError(u"client says no"_s);
        throw rpc::CallError(u"client has no "_s + member);
    });
    try {
        client.peer.Call(QString::fromUtf8(c.member), arrayOf(c.argsJson));
        ADD_FAILURE() << "no error";
    } catch (const rpc::PeerLost& lost) {
        ADD_FAILURE() << "peer lost: " << lost.what();
    } catch (const rpc::CallError& error) {
        EXPECT_EQ(error.Text(), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(client.peer.Call(u"add"_s, arrayOf("[1, 2.5]")), QJsonValue(3.5));
    EXPECT_TRUE(client.losses.empty());
}

INSTANTIATE_TEST_SUITE_P(RpcPeer, RpcErrorReply, testing::ValuesIn(kErrors),
                         [](const auto& test) { return std::string(test.param.name); });

// client -> server -> client, three levels deep both ways, then the deepest client
// handler calls the server once more; every wait is nested inside the one before.
TEST(RpcPeer, ReentrantCallsInBothDirections) {
    Client client;
    std::vector<std::string> order;
    client.peer.SetHandler([&](const QString& member, const QJsonArray& args) -> QJsonValue {
        EXPECT_EQ(member, u"down"_s);
        const int level = args.at(0).toInt();
        order.push_back("enter " + std::to_string(level));
        const QString inner =
            level < 3 ? client.peer.Call(u"callBack"_s, {u"down"_s, level + 1}).toString()
                      : client.peer.Call(u"echo"_s, {u"bottom"_s}).toArray().at(0).toString();
        order.push_back("leave " + std::to_string(level));
        return u"c%1(%2)"_s.arg(level).arg(inner);
    });
    EXPECT_EQ(client.peer.Call(u"callBack"_s, {u"down"_s, 1}), QJsonValue(u"c1(c2(c3(bottom)))"_s));
    const std::vector<std::string> expected = {"enter 1", "enter 2", "enter 3",
                                               "leave 3", "leave 2", "leave 1"};
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(client.losses.empty());
}

// The other side's call sent before its reply to ours is served before our call returns,
// however the two frames arrive (replies are taken at once, calls from a queued pass).
TEST(RpcPeer, ACallSentBeforeTheReplyIsServedBeforeTheCallReturns) {
    Client client;
    std::vector<QString> served;
    client.peer.SetHandler([&](const QString& member, const QJsonArray& args) -> QJsonValue {
        served.push_back(member + u' ' + args.at(0).toString());
        return {};
    });
    for (int round = 0; round < 50; ++round) {
        const QString note = QString::number(round);
        EXPECT_EQ(client.peer.Call(u"postThenReply"_s, {u"note"_s, note}), QJsonValue(true));
        ASSERT_FALSE(served.empty()) << "round " << round;
        EXPECT_EQ(served.back(), u"note "_s + note);
    }
    EXPECT_TRUE(client.losses.empty());
}

// The server holds the outer reply until the inner call has reached it (the inner call
// is sent once the server shows, by a marker file, that it has taken the outer one), so
// the outer reply arrives while the inner call waits; each must get its own answer.
TEST(RpcPeer, ReplyForAnOuterCallArrivesWhileAnInnerOneWaits) {
    Client client;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString marker = folder.filePath(u"taken"_s);
    QJsonValue inner;
    bool innerDone = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!QFile::exists(marker))
            return;
        watch.stop();
        try { // nothing may be thrown through the event loop
            inner = client.peer.Call(u"echo"_s, {u"inner"_s});
            innerDone = true;
        } catch (const rpc::CallError& error) {
            ADD_FAILURE() << "inner call: " << error.what();
        }
    });
    watch.start(5ms);
    const QJsonValue outer = client.peer.Call(u"replyAfterNext"_s, {u"outer"_s, marker});
    EXPECT_TRUE(innerDone);
    EXPECT_EQ(outer, QJsonValue(u"outer"_s));
    EXPECT_EQ(inner, QJsonValue(QJsonArray{u"inner"_s}));
    EXPECT_TRUE(client.losses.empty());
}

// Every way of losing the child: the call throws PeerLost, Lost comes once with the
// reason after the child has been killed and reaped, and later calls fail at once.
struct LossCase {
    const char* name;
    const char* member;
    const char* argsJson;
    std::chrono::milliseconds timeout;
    const char* reasonStart;
};

const LossCase kLosses[] = {
    {"ChildExits", "exit", "[]", 20s, "the child exited with code 3"},
    {"ChildHangs", "hang", "[]", 300ms, "no answer within 300 ms"},
    {"NotJson", "garbage", R"(["notJson"])", 20s, "malformed frame"},
    {"NotAnObject", "garbage", R"(["notObject"])", 20s, "malformed frame"},
    {"NoId", "garbage", R"(["noId"])", 20s, "malformed frame"},
    {"FractionalId", "garbage", R"(["fractionalId"])", 20s, "malformed frame"},
    {"ReplyToNoCall", "garbage", R"(["unknownReplyId"])", 20s, "malformed frame"},
    {"ResultAndError", "garbage", R"(["replyAndError"])", 20s, "malformed frame"},
    {"EndlessLine", "garbage", R"(["endlessLine"])", 20s, "malformed frame"},
};

class RpcLoss : public testing::TestWithParam<LossCase> {};

TEST_P(RpcLoss, ChildIsReapedAndCallsFail) {
    const LossCase& c = GetParam();
    Client client;
    client.peer.SetCallTimeout(c.timeout);
    const qint64 pid = client.peer.ProcessId();
    ASSERT_GT(pid, 0);
    EXPECT_THROW(client.peer.Call(QString::fromUtf8(c.member), arrayOf(c.argsJson)), rpc::PeerLost);
    ASSERT_EQ(client.losses.size(), 1u);
    EXPECT_TRUE(client.losses[0].startsWith(QString::fromUtf8(c.reasonStart)))
        << client.losses[0].toStdString();
    EXPECT_FALSE(client.runningWhenLost);
    EXPECT_TRUE(reaped(pid));

    EXPECT_THROW(client.peer.Call(u"echo"_s, {}), rpc::PeerLost);
    pumpFor(50ms);
    EXPECT_EQ(client.losses.size(), 1u);
    EXPECT_EQ(client.peer.LostReason(), client.losses[0]);
}

INSTANTIATE_TEST_SUITE_P(RpcPeer, RpcLoss, testing::ValuesIn(kLosses),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(RpcPeer, ProgramThatCannotStartIsLost) {
    rpc::ChildPeer peer(u"/nonexistent/rpc-test-program"_s, {});
    std::vector<QString> losses;
    QObject::connect(&peer, &rpc::Peer::Lost,
                     [&](const QString& reason) { losses.push_back(reason); });
    EXPECT_EQ(peer.ProcessId(), 0);
    pumpFor(20ms);
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_TRUE(losses[0].startsWith(u"cannot start the child"_s)) << losses[0].toStdString();
    EXPECT_THROW(peer.Call(u"echo"_s), rpc::PeerLost);
    EXPECT_EQ(losses.size(), 1u);
}

// A client handler that pumps events for longer than the time-out (a message box) is
// not a hang of the child: the clock of the waiting call stands still meanwhile. It
// goes on afterwards, so a child that hangs after the callback is still caught.
struct SlowHandlerCase {
    const char* name;
    const char* member;
    bool childAnswers;
};

const SlowHandlerCase kSlowHandlers[] = {
    {"ChildAnswersAfterward", "callBack", true},
    {"ChildHangsAfterward", "callBackThenHang", false},
};

class RpcSlowHandler : public testing::TestWithParam<SlowHandlerCase> {};

TEST_P(RpcSlowHandler, TimeOutCountsOnlyTimeTheChildOwes) {
    const SlowHandlerCase& c = GetParam();
    Client client;
    client.peer.SetCallTimeout(300ms);
    bool handlerDone = false;
    client.peer.SetHandler([&](const QString&, const QJsonArray&) -> QJsonValue {
        pumpFor(900ms);
        handlerDone = true;
        return u"answered late"_s;
    });
    if (c.childAnswers) {
        EXPECT_EQ(client.peer.Call(QString::fromUtf8(c.member), {u"slow"_s}),
                  QJsonValue(u"answered late"_s));
        EXPECT_TRUE(client.losses.empty());
    } else {
        EXPECT_THROW(client.peer.Call(QString::fromUtf8(c.member), {u"slow"_s}), rpc::PeerLost);
        ASSERT_EQ(client.losses.size(), 1u);
        EXPECT_EQ(client.losses[0], u"no answer within 300 ms"_s);
    }
    EXPECT_TRUE(handlerDone);
}

INSTANTIATE_TEST_SUITE_P(RpcPeer, RpcSlowHandler, testing::ValuesIn(kSlowHandlers),
                         [](const auto& test) { return std::string(test.param.name); });

// Time in which this thread is too busy to read (painting a huge text, say) does not
// count against the child: its answer, waiting in the pipe, is taken. A child that does
// not answer is still given up once its time has passed in a ready thread.
TEST(RpcPeer, TimeOutCountsOnlyTimeInWhichTheAnswerCouldBeHeard) {
    for (const bool childAnswers : {true, false}) {
        SCOPED_TRACE(childAnswers ? "child answers" : "child hangs");
        Client client;
        client.peer.SetCallTimeout(300ms);
        QTimer::singleShot(0, [] { QThread::msleep(1500); });
        if (childAnswers) {
            EXPECT_EQ(client.peer.Call(u"echo"_s, {u"heard"_s}),
                      QJsonValue(QJsonArray{u"heard"_s}));
            EXPECT_TRUE(client.losses.empty());
        } else {
            EXPECT_THROW(client.peer.Call(u"hang"_s), rpc::PeerLost);
            ASSERT_EQ(client.losses.size(), 1u);
            EXPECT_EQ(client.losses[0], u"no answer within 300 ms"_s);
        }
    }
}

// Releasing the client ends the child: by itself when it sees its input end, else by
// a kill after the grace time. Either way nothing is left behind.
TEST(RpcPeer, DestroyingTheClientEndsAndReapsTheChild) {
    for (const bool childIgnoresEndOfInput : {false, true}) {
        SCOPED_TRACE(childIgnoresEndOfInput ? "child ignores end of input" : "plain child");
        auto client = std::make_unique<Client>();
        const qint64 pid = client->peer.ProcessId();
        ASSERT_GT(pid, 0);
        if (childIgnoresEndOfInput) {
            EXPECT_EQ(client->peer.Call(u"keepRunning"_s), QJsonValue(true));
        }
        client.reset();
        EXPECT_TRUE(reaped(pid));
    }
}

// The server side gives up on its client when the input ends or turns malformed, and
// the program exits normally.
struct ServerInputCase {
    const char* name;
    QByteArray input;
    bool closeInput;
};

const ServerInputCase kServerInputs[] = {
    {"InputClosed", "", true},
    {"InputClosedInsideAFrame", R"({"id": 1, "call": "ec)", true},
    {"NotJson", "hello\n", false},
    {"ReplyToNoCall",
     R"({"id": 1, "result": 2})"
     "\n",
     false},
    {"CallIdNotIncreasing",
     R"({"id": 2, "call": "echo", "args": []})"
     "\n"
     R"({"id": 2, "call": "echo", "args": []})"
     "\n",
     false},
};

class RpcServerInput : public testing::TestWithParam<ServerInputCase> {};

TEST_P(RpcServerInput, ServerExits) {
    const ServerInputCase& c = GetParam();
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(kServer, {});
    ASSERT_TRUE(server.waitForStarted());
    server.write(c.input);
    if (c.closeInput)
        server.closeWriteChannel();
    const bool finished = server.waitForFinished(10000);
    if (!finished) {
        server.kill();
        server.waitForFinished();
    }
    ASSERT_TRUE(finished);
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(RpcPeer, RpcServerInput, testing::ValuesIn(kServerInputs),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
