#include "cfernwick.h"

#include "childpeer.h"
#include "crawlerproperties.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QPointer>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

// The process and its calls. The object the client holds points here; every call in
// progress and every callback being served holds it too, so releasing the client object
// inside a callback ends the process only after the call stack has unwound.
class cFernwick::Link : public std::enable_shared_from_this<Link> {
public:
    explicit Link(const QString& program);
    void Connect();

    QJsonValue Get(const QString& name);
    void Set(const QString& name, const QJsonValue& value);
    void Start(const QString& member);
    void Stop();
    void Release();

    QPointer<QObject> owner;
    std::unique_ptr<rpc::ChildPeer> peer;

private:
    QJsonValue serve(const QString& member, const QJsonArray& args);
    void deliver(const QString& member, const QJsonArray& args);
    void onLost();
    void reportLoss();

    CrawlerProperties mirror_; // the last values known, answered once the process is gone
    bool stopRequested_ = false;
    bool stopDelivered_ = false;
    bool released_ = false;
};

namespace {

// Hands the last reference of a link to the event loop, so that it is not destroyed
// while the peer that called us is still on the stack.
template <typename T> void releaseLater(std::shared_ptr<T> held) {
    if (held && QCoreApplication::instance() != nullptr)
        QTimer::singleShot(0, QCoreApplication::instance(), [held] {});
}

QString text(const QJsonArray& args, qsizetype index) {
    return args.at(index).toString();
}

int number(const QJsonArray& args, qsizetype index) {
    return args.at(index).toInt();
}

} // namespace

cFernwick::Link::Link(const QString& program)
    : peer(std::make_unique<rpc::ChildPeer>(program, QStringList())) {}

void cFernwick::Link::Connect() {
    const std::weak_ptr<Link> weak = weak_from_this();
    peer->SetHandler([weak](const QString& member, const QJsonArray& args) {
        std::shared_ptr<Link> link = weak.lock();
        if (!link)
            throw rpc::CallError(u"the crawler object has been released"_s);
        struct Unhold {
            std::shared_ptr<Link>& link;
            ~Unhold() { releaseLater(std::move(link)); }
        } unhold{link};
        return link->serve(member, args);
    });
    QObject::connect(peer.get(), &rpc::Peer::Lost, peer.get(), [weak] {
        if (std::shared_ptr<Link> link = weak.lock())
            link->onLost();
    });
}

QJsonValue cFernwick::Link::Get(const QString& name) {
    if (!peer->IsLost()) {
        try {
            const QJsonValue value = peer->Call(u"Get"_s, {name});
            mirror_.Write(name, value);
        } catch (const rpc::CallError&) {
            // The process is gone or sent a value of the wrong kind: the last known
            // value stands.
        }
    }
    return mirror_.Read(name);
}

void cFernwick::Link::Set(const QString& name, const QJsonValue& value) {
    mirror_.Write(name, value);
    if (peer->IsLost())
        return;
    try {
        peer->Call(u"Set"_s, {name, value});
    } catch (const rpc::CallError&) {
        // A lost process has been dealt with by onLost.
    }
}

void cFernwick::Link::Start(const QString& member) {
    if (peer->IsLost())
        return;
    try {
        peer->Call(member);
    } catch (const rpc::CallError&) {
    }
}

void cFernwick::Link::Stop() {
    stopRequested_ = true;
    mirror_.Stopped = true;
    mirror_.Working = false;
    if (!peer->IsLost()) {
        try {
            peer->Call(u"StopCrawl"_s);
            return;
        } catch (const rpc::CallError&) {
        }
    }
    // The process cannot stop itself: the stop still reaches the owner, once.
    reportLoss();
}

void cFernwick::Link::Release() {
    released_ = true;
    owner = nullptr;
}

QJsonValue cFernwick::Link::serve(const QString& member, const QJsonArray& args) {
    if (released_)
        return {};
    if (member == "OnStop"_L1) {
        stopDelivered_ = true;
        deliver(member, args);
        return {};
    }
    // Once a stop has been asked for, nothing the process sent before it saw the stop
    // reaches the owner.
    if (stopRequested_ || peer->IsLost())
        return {};
    deliver(member, args);
    return {};
}

void cFernwick::Link::deliver(const QString& member, const QJsonArray& args) {
    QObject* target = owner.data();
    if (target == nullptr)
        throw rpc::CallError(u"the crawler object has no owner"_s);

    const QByteArray name = member.toLatin1();
    bool invoked = false;
    try {
        if (member == "OnGoodResult"_L1 && args.size() == 6) {
            invoked = QMetaObject::invokeMethod(
                target, name.constData(), Qt::DirectConnection, Q_ARG(QString, text(args, 0)),
                Q_ARG(int, number(args, 1)), Q_ARG(int, number(args, 2)),
                Q_ARG(QString, text(args, 3)), Q_ARG(int, number(args, 4)),
                Q_ARG(int, number(args, 5)));
        } else if (member == "OnLinkFound"_L1 && args.size() == 3) {
            invoked = QMetaObject::invokeMethod(
                target, name.constData(), Qt::DirectConnection, Q_ARG(QString, text(args, 0)),
                Q_ARG(QString, text(args, 1)), Q_ARG(int, number(args, 2)));
        } else if (member == "OnLinkVerified"_L1 && args.size() == 2) {
            invoked = QMetaObject::invokeMethod(target, name.constData(), Qt::DirectConnection,
                                                Q_ARG(QString, text(args, 0)),
                                                Q_ARG(int, number(args, 1)));
        } else if (member == "OnScanPage"_L1 && args.size() == 1) {
            invoked = QMetaObject::invokeMethod(target, name.constData(), Qt::DirectConnection,
                                                Q_ARG(QString, text(args, 0)));
        } else if ((member == "OnComplete"_L1 || member == "OnStop"_L1 ||
                    member == "OnLinkGone"_L1) &&
                   args.isEmpty()) {
            invoked = QMetaObject::invokeMethod(target, name.constData(), Qt::DirectConnection);
        } else {
            throw rpc::CallError(
                u"unknown callback %1 with %2 arguments"_s.arg(member).arg(args.size()));
        }
    } catch (const rpc::CallError&) {
        throw;
    } catch (const std::exception& error) {
        throw rpc::CallError(u"%1 failed: %2"_s.arg(member, QString::fromLocal8Bit(error.what())));
    } catch (...) {
        throw rpc::CallError(u"%1 failed"_s.arg(member));
    }
    if (!invoked)
        throw rpc::CallError(u"the owner has no member %1 taking these arguments"_s.arg(member));
}

void cFernwick::Link::onLost() {
    mirror_.Stopped = true;
    mirror_.Working = false;
    QTimer::singleShot(0, peer.get(), [link = shared_from_this()] { link->reportLoss(); });
}

void cFernwick::Link::reportLoss() {
    if (stopDelivered_ || released_)
        return;
    stopDelivered_ = true;
    try {
        deliver(u"OnStop"_s, {});
    } catch (const rpc::CallError& error) {
        qWarning("crawler: %s", qUtf8Printable(error.Text()));
    }
}

cFernwick::cFernwick(QObject* parent) : cFernwick(DefaultProgram(), parent) {}

cFernwick::cFernwick(const QString& program, QObject* parent)
    : QObject(parent), link_(std::make_shared<Link>(program)) {
    link_->Connect();
}

cFernwick::~cFernwick() {
    link_->Release();
}

QString cFernwick::DefaultProgram() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(u"fernwick"_s);
}

QObject* cFernwick::OwnerForm() const {
    return link_->owner.data();
}

void cFernwick::SetOwnerForm(QObject* owner) {
    link_->owner = owner;
}

qint64 cFernwick::ProcessId() const {
    return link_->peer->ProcessId();
}

void cFernwick::SetCallTimeout(std::chrono::milliseconds timeout) {
    link_->peer->SetCallTimeout(timeout);
}

QString cFernwick::LostReason() const {
    return link_->peer->LostReason();
}

// Each member holds the link for the length of its call: the owner may release this
// object from a callback served meanwhile.
#define CRAWLER_PROPERTY(Type, Name, FromJson)                                                     \
    Type cFernwick::Name() {                                                                       \
        const std::shared_ptr<Link> link = link_;                                                  \
        return link->Get(QStringLiteral(#Name)).FromJson();                                        \
    }                                                                                              \
    void cFernwick::Set##Name(Type value) {                                                        \
        const std::shared_ptr<Link> link = link_;                                                  \
        link->Set(QStringLiteral(#Name), QJsonValue(value));                                       \
    }

CRAWLER_PROPERTY(qint32, MaxGoogleRank, toInt)
CRAWLER_PROPERTY(qint32, MinPageRank, toInt)
CRAWLER_PROPERTY(qint32, MinLinks, toInt)
CRAWLER_PROPERTY(qint32, StartPage, toInt)
CRAWLER_PROPERTY(bool, CountOutbound, toBool)
CRAWLER_PROPERTY(qint32, MaxDepth, toInt)
CRAWLER_PROPERTY(bool, Working, toBool)
CRAWLER_PROPERTY(bool, Stopped, toBool)
#undef CRAWLER_PROPERTY

#define CRAWLER_TEXT_PROPERTY(Name)                                                                \
    QString cFernwick::Name() {                                                                    \
        const std::shared_ptr<Link> link = link_;                                                  \
        return link->Get(QStringLiteral(#Name)).toString();                                        \
    }                                                                                              \
    void cFernwick::Set##Name(const QString& value) {                                              \
        const std::shared_ptr<Link> link = link_;                                                  \
        link->Set(QStringLiteral(#Name), value);                                                   \
    }

CRAWLER_TEXT_PROPERTY(KeyWord)
CRAWLER_TEXT_PROPERTY(StartURL)
CRAWLER_TEXT_PROPERTY(ValidLinkURL)
CRAWLER_TEXT_PROPERTY(FindLinkURL)
CRAWLER_TEXT_PROPERTY(FailureReason)
#undef CRAWLER_TEXT_PROPERTY

void cFernwick::StartLinkCrawl() {
    const std::shared_ptr<Link> link = link_;
    link->Start(u"StartLinkCrawl"_s);
}

void cFernwick::StartCrawl() {
    const std::shared_ptr<Link> link = link_;
    link->Start(u"StartCrawl"_s);
}

void cFernwick::StopCrawl() {
    const std::shared_ptr<Link> link = link_;
    link->Stop();
}
