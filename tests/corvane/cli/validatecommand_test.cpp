// corvane validate with a real crawler against the simulated web: a partner's history
// across validations that find its link, lose it and find it again, and across a run
// without a network; the summary, its JSON and the exit status; the usage errors.
#include "corvane/cli/validatecommand.h"
#include "corvane/report/reportfile.h"
#include "qtprinters.h"
#include "scopedvariable.h"
#include "support/simweb.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;
using namespace validatecommand;
using Outcome = LinkHistory::Outcome;

namespace {

// kA and kB are the two partners' start pages. kAPage is A's found-on text in the form the
// validation writes, the page URL followed by its rank, as B's LinkedOn after the first check
// shows.
const QString kA = u"http://a.example/"_s;
const QString kB = u"http://b.example/"_s;
const QString kAPage = u"http://a.example/ (PR: 3)"_s;
// Fixed check days one week apart are passed to ValidateReport as the validation day, so the
// history dates can be compared exactly instead of depending on the clock.
const QDate kDay1(2026, 11, 2);
const QDate kDay2(2026, 11, 9);
const QDate kDay3(2026, 11, 16);

// The partners' start pages, each linking to the user's site or not.
QJsonObject web(bool aLinks, bool bLinks) {
    // Each simulated site has one page, "/", with rank 3. Its body either holds an anchor to the
    // same URL that save() stores as LinkBackURL, so the page counts as linking, or holds no link
    // at all.
    const auto site = [](bool links) {
        const QString body = links ? u"<p><a href=\"http://www.mine.example/\">Mine</a></p>"_s
                                   : u"<p>No partners</p>"_s;
        return QJsonObject{
            {"pages"_L1, QJsonObject{{"/"_L1, QJsonObject{{"rank"_L1, 3}, {"body"_L1, body}}}}}};
    };
    // The site keys are the host names of kA and kB, so requests for either partner are answered
    // by the simulated web.
    return {
        {"sites"_L1, QJsonObject{{"a.example"_L1, site(aLinks)}, {"b.example"_L1, site(bLinks)}}}};
}

// Only the status, the partner URL and the LinkedOn page vary between tests; every other column
// gets the same fixed value, so rows differ only where a test needs them to.
ReportItem row(const QString& status, const QString& url, const QString& linkedOn = {}) {
    return {status, url, u"3"_s, u"1"_s, u"partners"_s, u"10"_s, u"No Data"_s, u"300"_s, linkedOn};
}

class ValidateCommand : public testing::Test {
protected:
    // Each test gets a fresh temporary folder, so path_ names a report that does not exist until
    // save() writes it.
    void SetUp() override { path_ = QDir(folder_.path()).filePath(u"partners.hvk"_s); }

    // The LinkBackURL must match the anchor in web(); otherwise no partner page would count as
    // linking to the user's site.
    void save(const std::vector<ReportItem>& rows) {
        ReportContent report;
        report.Properties.LinkBackURL = u"http://www.mine.example/"_s;
        report.Items = rows;
        reportfile::Save(path_, report);
    }
    // Reading the file back means the assertions see what the validation actually saved, not
    // anything still held in memory.
    std::vector<ReportItem> saved() const { return reportfile::Load(path_, {}).Items; }
    // With the default row choice, the Linked row with a page and the Contacted row are both
    // checked. An Unlinked row is left out, as is a Refused row or a Linked row with no LinkedOn
    // page. The later tests trace this through their partner counts.
    ValidateSummary validate(QDate day, Rows rows = Rows::KnownAndContacted) const {
        return ValidateReport({path_, rows, QStringLiteral(FERNWICK_PROGRAM), day});
    }
    // Runs the command line; what it printed goes to out_ and err_.
    int run(const QStringList& arguments) {
        QTextStream out(&out_);
        QTextStream err(&err_);
        return RunValidateCommand(arguments, out, err, QStringLiteral(FERNWICK_PROGRAM));
    }

    QTemporaryDir folder_;
    QString path_;
    QString out_;
    QString err_;
};

// A starts linked on kAPage and B is only contacted. The web then lets A link on day 1, drop its
// link on day 2 and link again on day 3, while B links throughout.
TEST_F(ValidateCommand, NotesALinkFoundLostAndFoundAgain) {
    save({row(u"Linked"_s, kA, kAPage), row(u"Contacted"_s, kB)});
    {
        // SimWeb lives only inside this block, so the simulation and its proxy are gone before the
        // saved report is read back below.
        SimWeb simweb(web(true, true));
        simweb.useAsSystemProxy();
        const ValidateSummary summary = validate(kDay1);
        // On day 1, A's known link is still there and B's contact has linked, so one partner
        // counts under each heading and nothing is lost: exit status 0.
        EXPECT_EQ(summary.ExitStatus(), 0) << summary.Text().toStdString();
        EXPECT_EQ(summary.Text(), u"Checked: 2 of 2 partners\nStill linked: 1\nNewly linked: 1\n"
                                  u"Lost: 0\nCould not be checked: 0\n"_s);
        EXPECT_TRUE(summary.saved);
    }
    std::vector<ReportItem> rows = saved();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].Status, u"Linked"_s);
    EXPECT_EQ(rows[1].LinkedOn, u"http://b.example/ (PR: 3)"_s);
    // After one successful check, every date in A's history is day 1, the page found is kAPage,
    // and the check list holds a single found entry.
    EXPECT_EQ(rows[0].History,
              (LinkHistory{kDay1, kDay1, {}, kDay1, Outcome::Linked, kAPage, {{kDay1, true}}}));

    {
        SimWeb simweb(web(false, true));
        simweb.useAsSystemProxy();
        const ValidateSummary summary = validate(kDay2);
        // Losing even one link gives exit status 4, although B still links. The summary then lists
        // the lost URLs after the counts.
        EXPECT_EQ(summary.ExitStatus(), 4);
        EXPECT_EQ(summary.lost, QStringList{kA});
        EXPECT_EQ(summary.stillLinked, 1);
        EXPECT_TRUE(summary.Text().endsWith(u"Lost: 1\nCould not be checked: 0\n\nLost links:\n"
                                            u"  http://a.example/\n"_s))
            << summary.Text().toStdString();
    }
    rows = saved();
    // The loss turns A's status to Unlinked and clears its page. That is why the default row
    // choice skips A on day 3.
    EXPECT_EQ(rows[0].Status, u"Unlinked"_s);
    EXPECT_EQ(rows[0].LinkedOn, QString());
    // The first-found and last-seen dates stay on day 1, day 2 is written as both the loss and the
    // last check, and both checks are kept in order.
    EXPECT_EQ(rows[0].History,
              (LinkHistory{
                  kDay1, kDay1, kDay2, kDay2, Outcome::Lost, {}, {{kDay1, true}, {kDay2, false}}}));
    EXPECT_EQ(rows[1].History.LastSeen, kDay2);

    {
        // The row is no longer marked linked: only a check of every row finds it again.
        SimWeb simweb(web(true, true));
        simweb.useAsSystemProxy();
        // The default choice sees only B (partners 1). Checking with Rows::All is what brings A
        // back into the run.
        EXPECT_EQ(validate(kDay3).partners, 1);
        const ValidateSummary summary = validate(kDay3, Rows::All);
        EXPECT_EQ(summary.ExitStatus(), 0);
        EXPECT_EQ(summary.newlyLinked, 1);
        EXPECT_EQ(summary.stillLinked, 1);
    }
    rows = saved();
    EXPECT_EQ(rows[0].Status, u"Linked"_s);
    // Once A is found again, the loss date is cleared, last seen and last check move to day 3, the
    // page returns as kAPage, and the check list grows to three entries.
    EXPECT_EQ(rows[0].History, (LinkHistory{kDay1,
                                            kDay3,
                                            {},
                                            kDay3,
                                            Outcome::Linked,
                                            kAPage,
                                            {{kDay1, true}, {kDay2, false}, {kDay3, true}}}));
}

TEST_F(ValidateCommand, ARunWithoutANetworkChangesNothingButTheLastCheck) {
    save({row(u"Linked"_s, kA, kAPage)});
    {
        SimWeb simweb(web(true, false));
        simweb.useAsSystemProxy();
        // A first validation with the network up gives A a full history, so the offline run can be
        // shown to change only the last-check fields.
        ASSERT_EQ(validate(kDay1).ExitStatus(), 0);
    }
    const std::vector<ReportItem> before = saved();
    // For the rest of the test, http_proxy points at a proxy nobody answers. The command line
    // itself is run, so the --json output and exit status 3 for unchecked partners are covered
    // too.
    const ScopedVariable offline("http_proxy", SimWeb::UnreachableProxyUrl().toUtf8());
    EXPECT_EQ(run({path_, u"--json"_s}), 3) << err_.toStdString();

    // The JSON counts match the text summary: one partner in the report, none checked, none lost,
    // one not checked. Each unchecked partner is listed with its URL and a reason.
    const QJsonObject printed = QJsonDocument::fromJson(out_.toUtf8()).object();
    EXPECT_EQ(printed.value("partners"_L1).toInt(), 1) << out_.toStdString();
    EXPECT_EQ(printed.value("checked"_L1).toInt(), 0);
    EXPECT_EQ(printed.value("lost"_L1).toInt(), 0);
    EXPECT_EQ(printed.value("notChecked"_L1).toInt(), 1);
    const QJsonObject partner = printed.value("notCheckedPartners"_L1).toArray().at(0).toObject();
    EXPECT_EQ(partner.value("url"_L1).toString(), kA);
    const QString reason = partner.value("reason"_L1).toString();
    // The reason is the network error text, so only the refused connection is checked, not the
    // whole wording.
    EXPECT_TRUE(reason.contains(u"Connection refused"_s)) << reason.toStdString();

    const std::vector<ReportItem> after = saved();
    ASSERT_EQ(after.size(), 1u);
    // run() passes no day, so the command stamps today's date. Apart from the last check date,
    // outcome and reason, the saved row must equal the one saved before the run.
    ReportItem expected = before[0];
    expected.History.LastChecked = QDate::currentDate();
    expected.History.LastOutcome = Outcome::NotChecked;
    expected.History.LastReason = reason;
    EXPECT_EQ(after[0], expected);
}

struct UsageCase {
    const char* name;
    QStringList arguments; // "REPORT": the report's path
    QString error;         // the start of the message on standard error
};

// Each case's name becomes its test name through the lambda given to INSTANTIATE_TEST_SUITE_P.
// MissingReport checks only the start of its message, because the rest names the path.
const UsageCase kUsageCases[] = {
    {"NoReport", {}, u"corvane validate: Name one report file."_s},
    {"TwoReports", {u"REPORT"_s, u"REPORT"_s}, u"corvane validate: Name one report file."_s},
    {"UnknownOption", {u"REPORT"_s, u"--daily"_s}, u"corvane validate: Unknown option 'daily'."_s},
    {"RowOptionsTogether",
     {u"--all"_s, u"--linked"_s, u"REPORT"_s},
     u"corvane validate: --all, --linked and --contacted exclude each other."_s},
    {"MissingReport", {u"missing.hvk"_s}, u"corvane validate: The report "_s},
};

class ValidateUsage : public ValidateCommand, public testing::WithParamInterface<UsageCase> {};

// A real report is saved first, so every failure comes from the arguments alone. Each case must
// give status 2, the expected start of the error message, and nothing on standard output.
TEST_P(ValidateUsage, IsAnErrorWithStatus2AndLeavesTheReport) {
    save({row(u"Linked"_s, kA, kAPage)});
    QStringList arguments = GetParam().arguments;
    // The report's path is only known once SetUp has run, so the REPORT placeholders are swapped
    // for it here.
    arguments.replaceInStrings(u"REPORT"_s, path_);
    EXPECT_EQ(run(arguments), 2);
    EXPECT_TRUE(err_.startsWith(GetParam().error)) << err_.toStdString();
    EXPECT_EQ(out_, QString());
}

INSTANTIATE_TEST_SUITE_P(ValidateCommand, ValidateUsage, testing::ValuesIn(kUsageCases),
                         [](const testing::TestParamInfo<UsageCase>& each) {
                             return std::string(each.param.name);
                         });

// Neither a Refused row nor a Linked row with no page is among the rows checked by default, so the
// run checks 0 partners and exits with 0.
TEST_F(ValidateCommand, AReportWithNothingToCheckIsLeftAsItWas) {
    save({row(u"Refused"_s, kA), row(u"Linked"_s, kB)}); // linked, but on no known page
    QFile file(path_);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The raw bytes are taken before the run and compared after it. This shows the file was not
    // rewritten at all, which is a stronger check than its contents loading back the same.
    const QByteArray bytes = file.readAll();
    file.close();
    EXPECT_EQ(run({path_}), 0) << err_.toStdString();
    EXPECT_TRUE(out_.startsWith(u"Checked: 0 of 0 partners\n"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
}

} // namespace
