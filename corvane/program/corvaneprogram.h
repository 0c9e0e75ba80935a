#pragma once

#include "corvane/results/frmmain.h"
#include "corvane/search/frmstart.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

// The program from its start to its last window: prepares the environment, loads the
// settings, takes the command line, and passes the user between the search window and
// the results window.
class CorvaneProgram : public QObject {
    Q_OBJECT
public:
    // arguments: the command line after the program name.
    explicit CorvaneProgram(const QStringList& arguments, QObject* parent = nullptr);
    ~CorvaneProgram() override;

    // Shows the first window.
    void Start();

    frmStart* SearchWindow() const { return search_; }
    frmMain* ResultsWindow() const { return results_; }

    // The crawler program every search uses (normally cFernwick::DefaultProgram).
    void SetCrawlerProgram(const QString& program) { crawlerProgram_ = program; }

private:
    frmStart& searchWindow();
    frmMain& resultsWindow();
    void startSearch(const QList<SearchJob>& jobs, const SearchLimits& limits);
    void loadSavedResults();

    QString commandLine_;
    QString crawlerProgram_;
    QPointer<frmStart> search_;
    QPointer<frmMain> results_;
};
