#include "linkedovertimechart.h"

#include <algorithm>
#include <QDateTimeAxis>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QLocale>
#include <QValueAxis>

using namespace Qt::Literals::StringLiterals;

namespace {

qreal at(const QDate& day) {
    return qreal(day.startOfDay().toMSecsSinceEpoch());
}

// A count axis with whole numbers and a little room above the highest.
QValueAxis* countAxis(int highest, QObject* parent) {
    auto* axis = new QValueAxis(parent);
    const int step = std::max(1, (highest + 3) / 4);
    axis->setRange(0, step * (highest / step + 1));
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
    axis->setLabelFormat(u"%d"_s);
    return axis;
}

} // namespace

LinkedOverTimeChart::LinkedOverTimeChart(const std::vector<LinkedCount>& counts, QWidget* parent)
    : QChartView(parent) {
    setObjectName(u"chtLinkedOverTime"_s);
    setRenderHint(QPainter::Antialiasing);
    // The view's own chart: one set in its place would leave this one to no owner.
    QChart* chart = this->chart();
    chart->legend()->hide();
    chart->setBackgroundRoundness(0);
    chart->layout()->setContentsMargins(0, 0, 0, 0);

    series_ = new QLineSeries(chart);
    int highest = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (i > 0 && counts[i].linked != counts[i - 1].linked)
            series_->append(at(counts[i].day), counts[i - 1].linked);
        series_->append(at(counts[i].day), counts[i].linked);
        highest = std::max(highest, counts[i].linked);
    }
    const QDate first = counts.front().day;
    const QDate end = counts.back().day.addDays(1);
    series_->append(at(end), counts.back().linked);
    dayCount_ = first.daysTo(end);
    chart->addSeries(series_);

    days_ = new QDateTimeAxis(chart);
    days_->setFormat(QLocale().dateFormat(QLocale::ShortFormat));
    days_->setRange(first.startOfDay(), end.startOfDay());
    QValueAxis* linked = countAxis(highest, chart);
    for (QAbstractAxis* axis :
         {static_cast<QAbstractAxis*>(days_), static_cast<QAbstractAxis*>(linked)})
        axis->setLabelsFont(font());
    chart->addAxis(days_, Qt::AlignBottom);
    chart->addAxis(linked, Qt::AlignLeft);
    series_->attachAxis(days_);
    series_->attachAxis(linked);
    // Room for the count labels and three dates.
    setMinimumWidth(dateRoom() * 4);
}

int LinkedOverTimeChart::dateRoom() const {
    const QString widest = QDate(2026, 12, 28).toString(days_->format());
    return fontMetrics().horizontalAdvance(widest) * 3 / 2;
}

void LinkedOverTimeChart::resizeEvent(QResizeEvent* event) {
    QChartView::resizeEvent(event);
    fitDateTicks();
}

// Ticks fall on the starts of days: as many as fit, spaced by a whole number of days.
void LinkedOverTimeChart::fitDateTicks() {
    const int room = dateRoom();
    // The plot is the view less the count labels at its left, about one date wide.
    const qint64 fit = std::max(2, (width() - room) / room + 1);
    int ticks = 2;
    for (qint64 candidate = std::min<qint64>(fit, dayCount_ + 1); candidate > 2; --candidate) {
        if (dayCount_ % (candidate - 1) == 0) {
            ticks = int(candidate);
            break;
        }
    }
    days_->setTickCount(ticks);
}
