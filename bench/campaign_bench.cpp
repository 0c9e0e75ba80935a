// A campaign of 1,000 messages with pacing off (over one SMTP connection, each change
// journalled and synced to the disk, as the runner sends them) against one curl process
// sending the same 1,000 messages (one "--next" block each, so that curl keeps its one
// connection open for all; it writes nothing to the disk), both to the same local aiosmtpd
// server, in alternating pairs. The figure is the median of the pairs' ratios. Single long
// measurements, so a plain program rather than repeated benchmarks.
#include "corvane/campaign/campaignrunner.h"
#include "support/smtpserver.h"

#include <algorithm>
#include <cstdio>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <stdexcept>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kMessages = 1000;
constexpr int kPairs = 3;
constexpr double kGoal = 1.5;

ReportProperties Sender() {
    ReportProperties sender;
    sender.EmailFromName = u"Ann Smith"_s;
    sender.EmailFromAddress = u"ann@mine.example"_s;
    return sender;
}

Campaign Messages() {
    Campaign campaign;
    campaign.FirstTemplate = u"first.txt"_s;
    for (int i = 0; i < kMessages; ++i)
        campaign.Rows.push_back(
            {u"http://www.site%1.example/"_s.arg(i), u"blue widgets"_s,
             u"webmaster@site%1.example"_s.arg(i), u"A link between our sites?"_s,
             u"Hello,\nwe would like to link to www.site%1.example.\nAnn"_s.arg(i)});
    return campaign;
}

double SendCampaign(quint16 port, const QString& folder) {
    SmtpServer server;
    server.host = u"127.0.0.1"_s;
    server.port = port;
    CampaignLinks links{[](const QString&) { return QString(); },
                        [](const QString&) { return OutreachHistory{}; },
                        [](const QString&, const SentMail&) {}};
    CampaignRunner runner(Messages(), folder + u"/bench.hvk.campaign"_s, Sender(), server,
                          Pacing::Live(0), links);
    QEventLoop loop;
    QObject::connect(&runner, &CampaignRunner::Finished, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    runner.Start();
    loop.exec();
    if (runner.Progress().Sent != kMessages)
        throw std::runtime_error("the campaign did not send every message");
    return double(timer.nsecsElapsed()) / 1e9;
}

// The same messages as files, and a curl configuration sending each in its own block.
QString WriteCurlConfig(quint16 port, const QString& folder) {
    const Campaign campaign = Messages();
    const ReportProperties sender = Sender();
    QByteArray config;
    for (int i = 0; i < kMessages; ++i) {
        const CampaignRow& row = campaign.Rows[size_t(i)];
        const MailMessage message{sender.EmailFromName, sender.EmailFromAddress, row.Address,
                                  row.Subject, row.Body};
        const QString path = folder + u"/m%1.eml"_s.arg(i);
        QFile file(path);
        const QByteArray text = ComposeMail(message, QDateTime::currentDateTime()).text;
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            throw std::runtime_error("cannot write the messages");
        if (i > 0)
            config += "next\n";
        config += "url = \"smtp://127.0.0.1:" + QByteArray::number(port) + "\"\n";
        config += "mail-from = \"" + sender.EmailFromAddress.toUtf8() + "\"\n";
        config += "mail-rcpt = \"" + row.Address.toUtf8() + "\"\n";
        config += "upload-file = \"" + path.toUtf8() + "\"\n";
    }
    const QString path = folder + u"/curl.conf"_s;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size())
        throw std::runtime_error("cannot write the curl configuration");
    return path;
}

double SendWithCurl(const QString& config) {
    QElapsedTimer timer;
    timer.start();
    QProcess curl;
    curl.start(u"curl"_s, {u"-s"_s, u"-S"_s, u"-K"_s, config});
    if (!curl.waitForFinished(600'000) || curl.exitCode() != 0)
        throw std::runtime_error("curl failed: " + curl.readAllStandardError().toStdString());
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        QTemporaryDir folder;
        SmtpTestServer server({});
        const QString config = WriteCurlConfig(server.port(), folder.path());
        std::vector<double> ratios;
        for (int pair = 0; pair < kPairs; ++pair) {
            const double campaign = SendCampaign(server.port(), folder.path());
            const double curl = SendWithCurl(config);
            std::printf("pair %d: campaign %.2f s, curl %.2f s, ratio %.2f\n", pair + 1, campaign,
                        curl, campaign / curl);
            ratios.push_back(campaign / curl);
        }
        std::sort(ratios.begin(), ratios.end());
        const double median = ratios[ratios.size() / 2];
        std::printf("campaign of %d messages / one curl process: %.2f (goal at most %.1f)\n",
                    kMessages, median, kGoal);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
