#pragma once

#include "corvane/platform/lynxgridmodel.h"
#include "reportfile.h"
#include "reportitem.h"
#include "reportproperties.h"

#include <memory>
#include <QString>
#include <QStringList>
#include <vector>

// The rows of a report, as the results grid shows them, and what else of the report a
// view follows.
class ReportRows : public LynxGridModel {
    Q_OBJECT
public:
    using LynxGridModel::LynxGridModel;

    // The Status cell of a row that was checked tells its link history as its tooltip.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

signals:
    void TitleChanged(const QString& title);
    // MarkChanged was called: the report has unsaved changes.
    void ChangeMarked();
    // MarkSaved was called: the report is in its file as it stands.
    void Saved();
};

// One report without any window: its rows (one per prospect site), its settings (the
// public members of ReportProperties), the title above its rows and whether it has
// unsaved changes. The results window shows one; the windows that send mail, build link
// pages and check links work on one, and so does the command line.
class ReportModel : public ReportProperties {
public:
    enum Column {
        ColStatus,
        ColURL,
        ColContact,
        ColPR,
        ColPosition,
        ColKeyword,
        ColLinksIn,
        ColLinksOut,
        ColScore
    };
    static constexpr const char* kFirstTitle = "Preparing to Collect Data...";

    ReportModel();
    ~ReportModel();
    ReportModel(const ReportModel&) = delete;
    ReportModel& operator=(const ReportModel&) = delete;

    // The statuses a row can have, the first being no status.
    static const QStringList& Statuses();

    // Whether the report has unsaved changes.
    bool Changed = false;
    // Sets Changed; every change of items or settings calls it.
    void MarkChanged();
    // Clears Changed once the report is written to its file.
    void MarkSaved();

    // The rows, for a grid to view and to follow.
    ReportRows& Rows() const { return *rows_; }
    int Count() const;
    ReportItem Item(int row) const; // an empty item for a row that does not exist
    // The rows in their present order.
    std::vector<ReportItem> Items() const;
    // The same, one at a time, for as long as the rows stay as they are.
    ReportItemSource ItemSource() const;
    QString Text(int row, Column column) const;
    QStringList ColumnTexts(Column column) const;
    QString URL(int row) const { return Text(row, ColURL); }
    QString Status(int row) const { return Text(row, ColStatus); }
    void SetStatus(int row, const QString& status);
    QString LinkedOn(int row) const;
    void SetLinkedOn(int row, const QString& linkedOn);
    // What the link checks learnt of the row's link back; an empty history for a row that
    // was never checked or does not exist.
    LinkHistory History(int row) const;
    void SetHistory(int row, const LinkHistory& history);
    // What outreach learnt of the row's partner; an empty history for a row never written
    // to or that does not exist.
    OutreachHistory Outreach(int row) const;
    void SetOutreach(int row, const OutreachHistory& outreach);

    // Appends a site a crawler accepted, with its score, no status and no Linked On URL;
    // "link:" in the keyword becomes "Links to: ", and a count of -1 (not counted) shows
    // as "No Data" and scores as none. Returns its row.
    int AddResult(const QString& URL, int PageRank, int GoogleRank, const QString& Keyword,
                  int Links, int LinksOut);
    // Removes the rows at these positions (any order).
    void RemoveRows(const std::vector<int>& rows);
    void SortBy(Column column, Qt::SortOrder order);

    QString Title() const { return title_; }
    void SetTitle(const QString& title);
    // "Results Displayed: N  Data Collected at: " and the present date and time.
    void StampTitle();
    // After rows went: the new count, and the date part of the title kept.
    void RecountTitle();

    // The report as its file holds it.
    ReportContent Content() const;
    // Takes the rows, settings and title of a report read from path, which becomes the
    // ReportName; the report is then unchanged.
    void Load(const ReportContent& content, const QString& path);
    // Reads the report in the file into a model of its own, its rows going straight into
    // their cells, ready for Take. Throws XmlFileError as reportfile::Load does.
    static std::unique_ptr<ReportModel> Read(const QString& path, const ReportProperties& previous);
    // Takes the rows, settings, title and ReportName of a report that Read made, which is
    // left without rows; the report is then unchanged.
    void Take(ReportModel& loaded);

private:
    void takeSettings(const ReportProperties& properties, const QString& path,
                      const QString& title);
    void fillRow(int row, const ReportItem& item);
    void readItem(int row, ReportItem& item) const;
    void fillLinkCells(int row, const QString& url);
    void setNumber(int row, Column column, qint64 value);

    std::unique_ptr<ReportRows> rows_;
    QString title_ = QString::fromLatin1(kFirstTitle);
};
