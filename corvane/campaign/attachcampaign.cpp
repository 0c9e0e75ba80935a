#include "corvane/campaign/attachcampaign.h"

#include "corvane/app/serversettings.h"
#include "corvane/campaign/campaignhost.h"
#include "corvane/campaign/frmwritetoselected.h"
#include "corvane/platform/lynxgrid.h"
#include "corvane/platform/mailaddress.h"
#include "corvane/platform/messageboxes.h"
#include "corvane/results/frmmain.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

int RowOfSite(const ReportModel& report, const QString& url) {
    return int(report.ColumnTexts(ReportModel::ColURL).indexOf(url));
}

} // namespace

OutreachHistory OutreachOfSite(const ReportModel& report, const QString& url) {
    const int row = RowOfSite(report, url);
    return row < 0 ? OutreachHistory{} : report.Item(row).Outreach;
}

void RecordSentMail(ReportModel& report, const QString& url, const SentMail& mail) {
    const int row = RowOfSite(report, url);
    if (row < 0)
        return;
    if (mail.Step == 0)
        report.SetStatus(row, u"Contacted"_s);
    report.MarkChanged();
}

void AttachCampaign(frmMain& results) {
    CampaignLinks links{[](const QString& address) {
                            const MailAddress recipient =
                                MailAddress::Parse(address, u"recipient address"_s);
                            return recipient.IsValid() ? QString() : recipient.Error();
                        },
                        [&results](const QString& url) { return OutreachOfSite(results, url); },
                        [&results](const QString& url, const SentMail& mail) {
                            RecordSentMail(results, url, mail);
                        }};
    auto* host = new CampaignHost(
        results, std::move(links), [] { return Pacing::Live(CampaignMessagesPerHour()); },
        &results);
    QObject::connect(&results, &frmMain::ReportLoaded, host, &CampaignHost::TakeUpSaved);
    QObject::connect(&results, &frmMain::WriteToSelectedRequested, host, [&results, host] {
        if (!QFileInfo(results.ReportName).isFile()) {
            messageboxes::Show(&results, {u"Save the report first: its campaign is kept beside "
                                          u"the report file."_s,
                                          u"Write to Selected"_s, messageboxes::Icon::Exclamation});
            return;
        }
        std::vector<CampaignRow> candidates;
        const LynxGrid& grid = *results.grdResults();
        for (int row = 0; row < grid.ItemCount(); ++row)
            if (grid.ItemSelected(row)) {
                const ReportItem item = results.Item(row);
                candidates.push_back({item.URL, item.Keyword, item.Outreach.ContactEmail});
            }
        frmWriteToSelected(results, std::move(candidates), *host, &results).exec();
    });
}
