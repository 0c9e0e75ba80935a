// A scan for replies of an inbox of 10,000 messages (Dovecot on loopback, one in ten a reply
// to one of our 1,000 mails, one in a hundred a bounce) against the bare transfer: the same
// login and header FETCH by the IMAP client alone, nothing classified and no text read.
// (curl's command line cannot be the reference: it takes no IMAP response over 300 KB.) Prints the
// time the scan takes above the transfer, in ms and as a ratio, the median of alternating runs.
// Single long measurements, so a plain program rather than repeated benchmarks.
#include "corvane/campaign/mailboxscan.h"
#include "support/imapserver.h"

#include <algorithm>
#include <cstdio>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <stdexcept>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kMessages = 10000;
constexpr int kOurMails = 1000;
constexpr int kRuns = 5;
constexpr double kGoalMs = 2000;

QByteArray Message(int n) {
    QByteArray text = "From: partner" + QByteArray::number(n % kOurMails) +
                      "@partner.example\r\nDate: Fri, 18 Dec 2026 10:00:00 +0000\r\n"
                      "Message-ID: <in" +
                      QByteArray::number(n) + "@partner.example>\r\nSubject: Message " +
                      QByteArray::number(n) + "\r\n";
    if (n % 100 == 0)
        return text +
               "Content-Type: multipart/report; report-type=delivery-status; boundary=b\r\n\r\n"
               "--b\r\nContent-Type: message/delivery-status\r\n\r\nReporting-MTA: dns; mx\r\n\r\n"
               "Final-Recipient: rfc822; partner" +
               QByteArray::number(n % kOurMails) +
               "@partner.example\r\nAction: failed\r\nStatus: 5.1.1\r\n--b--\r\n";
    if (n % 10 == 0)
        text += "In-Reply-To: <out" + QByteArray::number(n % kOurMails) + "@mine.example>\r\n";
    return text + "Content-Type: text/plain\r\n\r\n" + QByteArray(1500, 'x') + "\r\n";
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

namespace {

void Measure() {
    ImapTestServer dovecot;
    for (int n = 1; n <= kMessages; ++n)
        dovecot.Deliver(Message(n));
    SentMailIndex ours;
    for (int n = 0; n < kOurMails; ++n)
        ours.Add(u"<out%1@mine.example>"_s.arg(n), u"partner%1@partner.example"_s.arg(n),
                 QDateTime::currentDateTimeUtc());

    ImapServer server;
    server.host = u"127.0.0.1"_s;
    server.port = dovecot.port();
    server.user = u"tester"_s;
    server.password = u"secret"_s;
    server.allowSelfSigned = true;

    // A first scan builds Dovecot's index, which neither measurement should pay for.
    const MailboxScan warm = ScanMailbox(server, {}, ours, QDateTime::currentDateTimeUtc());
    if (!warm.error.isEmpty())
        throw std::runtime_error(warm.error.toStdString());
    std::printf("findings: %zu of %d messages\n", warm.findings.size(), kMessages);

    std::vector<double> scans;
    std::vector<double> transfers;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const MailboxRead bare = ImapClient(server).ReadNew(
            {}, ClassifiedHeaderFields(), [](const QByteArray&) { return false; });
        transfers.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!bare.error.isEmpty() || bare.mails.size() != kMessages)
            throw std::runtime_error("the transfer did not read every message");

        timer.restart();
        const MailboxScan scan = ScanMailbox(server, {}, ours, QDateTime::currentDateTimeUtc());
        scans.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (scan.findings.size() != warm.findings.size())
            throw std::runtime_error("the scans found different things");
    }
    const double scan = Median(scans);
    const double transfer = Median(transfers);
    std::printf("scan of %d messages: %.0f ms; the header FETCH alone: %.0f ms\n", kMessages, scan,
                transfer);
    std::printf("above the transfer: %.0f ms (goal under %.0f ms); scan / transfer: %.2f\n",
                scan - transfer, kGoalMs, scan / transfer);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Caught here, so that the server's destructor ends Dovecot.
    try {
        Measure();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "imap_scan_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
