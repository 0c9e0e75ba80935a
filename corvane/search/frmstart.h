#pragma once

#include "jobpool.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The search window: the phrases to search and the limits of the search, checked,
// stored as the user's defaults on request, and handed over as a job list.
class frmStart : public QWidget {
    Q_OBJECT
public:
    explicit frmStart(QWidget* parent = nullptr);

    // The stored settings into the limit boxes, and the note beside the inbound-link
    // minimum when inbound links are not checked.
    void ShowSettings();
    // Whether all five limit boxes hold valid numbers; otherwise the first failure's
    // message, with the focus on its box.
    bool ValidateInput();
    // Clears the phrases and puts the built-in limits into the boxes and the store.
    void RestoreDefaults();

    // The limits as the boxes hold them now (after ValidateInput passed).
    SearchLimits Limits() const;

signals:
    // Start Search passed its checks: the phrases as jobs, and the limits.
    void SearchRequested(const QList<SearchJob>& jobs, const SearchLimits& limits);
    // Load Saved Results: a saved report is to be opened in the results window.
    void LoadRequested();

private:
    void saveConfiguration();
    void startSearch();
    void editSettings();
    void showLinksNote();

    QPlainTextEdit* txtKeywords_;
    QLineEdit* txtMaxResults_;
    QLineEdit* txtMaxPosition_;
    QLineEdit* txtMaxThreads_;
    QLineEdit* txtMinPageRank_;
    QLineEdit* txtMinLinks_;
    QCheckBox* chkOutBound_;
    QLabel* lblLinksNote_;
};
