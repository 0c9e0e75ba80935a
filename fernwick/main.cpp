// fernwick: the crawler server. Started by the main program, one process per crawler
// object; it talks to that object over stdin and stdout and exits when stdin closes.
#include "crawlerobject.h"
#include "fernwick/rpc/stdiopeer.h"

#include <QCoreApplication>

namespace {

class PeerOwnerChannel : public OwnerChannel {
public:
    explicit PeerOwnerChannel(rpc::Peer& peer) : peer_(peer) {}
    void Call(const QString& member, const QJsonArray& args) override { peer_.Call(member, args); }

private:
    rpc::Peer& peer_;
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    rpc::StdioPeer peer;
    PeerOwnerChannel owner(peer);
    CrawlerObject crawler(owner, QCoreApplication::applicationDirPath());

    peer.SetHandler([&crawler](const QString& member, const QJsonArray& args) {
        return crawler.Serve(member, args);
    });
    QObject::connect(&peer, &rpc::Peer::Lost, &app, [&crawler] {
        crawler.Abandon();
        QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}
