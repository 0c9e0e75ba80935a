#pragma once

#include <QFrame>

class CollectionProgress;
class QLabel;
class QPushButton;
class QTimer;

// The panel that lies over the results while a search collects them: "Collecting Data",
// a row of dots that grows every second, how many result pages are searched, and the
// Stop button.
class CollectingPanel : public QFrame {
    Q_OBJECT
public:
    explicit CollectingPanel(QWidget* parent);

    // Shows the panel in front with the dots running.
    void Begin();
    void End();
    void ShowProgress(const CollectionProgress& progress);

signals:
    void StopClicked();

private:
    void showDots();

    QLabel* lblDots_;
    QLabel* lblProgress_;
    QPushButton* cmdStop_;
    QTimer* tmrDots_;
    int DotCount = 0;
};
