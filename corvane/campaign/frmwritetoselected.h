#pragma once

#include "corvane/campaign/campaign.h"

#include <QDialog>
#include <vector>

class CampaignHost;
class ReportModel;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// Item > Write to Selected: one message per selected row from a template, each shown for
// review (To, Subject and Body may be edited; Previous, Next, Skip) before Send All starts
// the campaign with its follow-ups; rows without an e-mail address are listed and skipped.
// While the report's campaign runs, the window shows its progress with Pause/Resume and
// Cancel.
class frmWriteToSelected : public QDialog {
    Q_OBJECT
public:
    // candidates: the selected rows (URL, keyword and the address found for each).
    frmWriteToSelected(ReportModel& report, std::vector<CampaignRow> candidates, CampaignHost& host,
                       QWidget* parent = nullptr);

private:
    void templateChosen();
    void keepEdits();
    void showMessage(int index);
    void toggleSkip();
    void sendAll();
    void showProgress();
    void pauseOrResume();
    void cancelCampaign();

    ReportModel& report_;
    CampaignHost& host_;
    std::vector<CampaignRow> rows_; // those with an address, as reviewed
    std::vector<bool> skipped_;
    int shown_ = -1;

    QFrame* fmeReview_;
    QComboBox* cmbTemplate_;
    QComboBox* cmbFollowUp_[2];
    QSpinBox* spnDays_[2];
    QSpinBox* spnPerHour_;
    QListWidget* lstSkipped_;
    QLabel* lblPosition_;
    QLineEdit* txtTo_;
    QLineEdit* txtSubject_;
    QPlainTextEdit* rtbBody_;
    QPushButton* cmdPrevious_;
    QPushButton* cmdNext_;
    QPushButton* cmdSkip_;
    QPushButton* cmdSendAll_;
    QFrame* fmeProgress_;
    QLabel* lblProgress_;
    QPushButton* cmdPause_;
    QPushButton* cmdCancelCampaign_;
};
