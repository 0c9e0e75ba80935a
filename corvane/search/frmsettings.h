#pragma once

#include "corvane/app/sourcesettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// Where searches take their results, page ranks and inbound-link counts from, and
// whether the crawl honours robots.txt. OK checks and stores the choices (the Open
// PageRank key in the secret store); Cancel changes nothing.
class frmSettings : public QDialog {
    Q_OBJECT
public:
    explicit frmSettings(QWidget* parent = nullptr);

    // The choices as the controls hold them now.
    SourceSettings Choices() const;

private:
    void showChoices(const SourceSettings& settings, const QString& key);
    void enableDetails();
    void ok();

    QComboBox* cmbSearchService_;
    QLabel* lblSearXNGAddress_;
    QLineEdit* txtSearXNGAddress_;
    QComboBox* cmbPageRankService_;
    QLabel* lblOpenPageRankKey_;
    QLineEdit* txtOpenPageRankKey_;
    QComboBox* cmbInboundLinkCounts_;
    QCheckBox* chkRespectRobotsTxt_;
};
