#pragma once

#include <QByteArray>
#include <QList>

// How the user left the results window: its place and size on the screen, its column
// widths (twips) and the column its rows were last sorted by. Kept in the settings file
// (group "ResultsWindow") from one run to the next.
struct ResultsLayout {
    QByteArray Geometry; // as QWidget::saveGeometry() gives it; empty when none was kept
    QList<int> ColumnWidths;
    int SortColumn = -1;
    int SortOrder = 0;

    bool operator==(const ResultsLayout&) const = default;

    // What was kept; an empty layout when nothing was, or it does not read.
    static ResultsLayout Load();
    void Save() const;
};
