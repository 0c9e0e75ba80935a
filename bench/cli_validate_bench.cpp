// corvane validate of a report of 1,000 partners on sites of the simulated web, each
// linked on its known page, against the ideal time of the validation: the link check's
// pause before each partner plus every request's delay in sequence, as the simulated web
// logged them. The elapsed time is the whole command: reading the report, one crawler
// process checking every partner, writing the report with the histories.
// One long measurement, so a plain program; the figures are printed with their ratio.
// The number of partners may be given as the first argument.
#include "corvane/cli/validatecommand.h"
#include "corvane/report/reportfile.h"
#include "support/simweb.h"

#include <cstdio>
#include <cstdlib>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kDefaultPartners = 1000;
constexpr double kDelayMs = 20;  // on every request of the simulated web
constexpr double kPauseMs = 500; // the link check's pause before each partner
constexpr double kGoal = 1.1;

QString host(int partner) {
    return u"partner%1.example"_s.arg(partner, 4, 10, QChar(u'0'));
}

QJsonObject web(int partners) {
    const QJsonObject page{{"rank"_L1, 3},
                           {"body"_L1, u"<p><a href=\"http://www.mine.example/\">Mine</a></p>"_s}};
    QJsonObject sites;
    for (int partner = 0; partner < partners; ++partner)
        sites.insert(host(partner),
                     QJsonObject{{"pages"_L1, QJsonObject{{"/links.html"_L1, page}}}});
    return {{"sites"_L1, sites}, {"delay_ms"_L1, kDelayMs}};
}

ReportContent report(int partners) {
    ReportContent content;
    content.Properties.LinkBackURL = u"http://www.mine.example/"_s;
    for (int partner = 0; partner < partners; ++partner) {
        const QString site = u"http://%1/"_s.arg(host(partner));
        content.Items.push_back({u"Linked"_s, site, u"3"_s, u"1"_s, u"partners"_s, u"10"_s,
                                 u"No Data"_s, u"300"_s, site + u"links.html (PR: 3)"_s});
    }
    return content;
}

bool measure(int partners, const QString& folder) {
    SimWeb simweb(web(partners));
    simweb.useAsSystemProxy();
    const QString path = QDir(folder).filePath(u"partners.hvk"_s);
    reportfile::Save(path, report(partners));

    QElapsedTimer elapsed;
    elapsed.start();
    const validatecommand::ValidateSummary summary = validatecommand::ValidateReport(
        {path, validatecommand::Rows::KnownAndContacted, QStringLiteral(FERNWICK_PROGRAM), {}});
    const double elapsedMs = double(elapsed.elapsed());
    if (summary.stillLinked != partners) {
        std::fprintf(stderr, "cli_validate_bench: %d of %d partners found linked\n%s",
                     summary.stillLinked, partners, qPrintable(summary.Text()));
        return false;
    }
    const qsizetype requests = simweb.requests().size();
    const double idealMs = partners * kPauseMs + double(requests) * kDelayMs;
    std::printf("corvane validate, %d partners: %lld requests of %.0f ms, pause %.0f ms each\n",
                partners, static_cast<long long>(requests), kDelayMs, kPauseMs);
    std::printf("  elapsed %.1f s, ideal %.1f s, ratio %.3f (goal at most %.2f)\n",
                elapsedMs / 1000, idealMs / 1000, elapsedMs / idealMs, kGoal);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // The settings, the secret store's file and the report stay in a folder of this run.
    QTemporaryDir home;
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        qputenv(variable, home.path().toUtf8());
    QCoreApplication app(argc, argv);
    const int partners = argc > 1 ? std::atoi(argv[1]) : kDefaultPartners;
    try {
        if (partners <= 0 || !measure(partners, home.path()))
            return EXIT_FAILURE;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cli_validate_bench: %s\n", error.what());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
