#pragma once

#include "corvane/campaign/campaignrunner.h"

#include <functional>
#include <memory>
#include <QObject>
#include <QString>

class ReportModel;

// Where a campaign stands, in a line: "Sending." (or "Paused.", "Cancelled.", "Finished.")
// and its messages sent and waiting and its rows failed and skipped.
QString ProgressText(const CampaignRunner& runner);

// The campaign of the report a results window shows: started from the review window, or
// taken up again from its file when the report is opened, and running while the window
// lives.
class CampaignHost : public QObject {
    Q_OBJECT
public:
    // How fast to send: a pace for the settings' messages an hour.
    using PacingSource = std::function<Pacing()>;

    CampaignHost(ReportModel& report, CampaignLinks links, PacingSource pacing,
                 QObject* parent = nullptr);

    // The running campaign, or null when the report has none.
    CampaignRunner* Runner() const { return runner_.get(); }
    // Starts a campaign of the report (replacing one that ended), saved beside the report
    // before anything is sent. The reason when it could not be saved.
    std::optional<QString> Start(Campaign campaign);
    // After the report was opened: its campaign, if it has one, goes on where it stood
    // (one with nothing more to send is kept for its progress).
    void TakeUpSaved();
    // After the report was saved under another name: its campaign's file follows it. The
    // reason when it could not (the campaign is still kept under the old name then).
    std::optional<QString> FollowReport();

signals:
    // A campaign started or was taken up.
    void RunnerChanged();
    // The campaign's file could not be written, so the campaign paused (the reason).
    void SaveFailed(const QString& reason);

private:
    void run(Campaign campaign, const QString& file);

    ReportModel& report_;
    CampaignLinks links_;
    PacingSource pacing_;
    std::unique_ptr<CampaignRunner> runner_;
};
