#pragma once

#include "corvane/report/linkhistorychart.h"

#include <QChartView>
#include <vector>

class QDateTimeAxis;
class QLineSeries;

// Partners linked over time as a step line: days along, the count up. Each count holds
// from the start of its day to the next; the last to the end of its day. Axis labels use
// the widget's font and as many dates as fit side by side.
class LinkedOverTimeChart : public QChartView {
    Q_OBJECT
public:
    // counts: at least one.
    LinkedOverTimeChart(const std::vector<LinkedCount>& counts, QWidget* parent = nullptr);

    QLineSeries* Series() const { return series_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The width a date label takes with some space around it.
    int dateRoom() const;
    void fitDateTicks();

    QLineSeries* series_;
    QDateTimeAxis* days_;
    qint64 dayCount_ = 1; // the days along the axis
};
