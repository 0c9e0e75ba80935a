#include "types.h"

#include <cmath>

namespace pagesift {

namespace {

constexpr double kMsecsPerDay = 86400000.0;

QDate baseDay() {
    return QDate(1899, 12, 30);
}

} // namespace

Date Date::FromDate(QDate date) {
    return Date{double(baseDay().daysTo(date))};
}

Date Date::FromDateTime(const QDateTime& dateTime) {
    const double days = double(baseDay().daysTo(dateTime.date()));
    const double fraction = dateTime.time().msecsSinceStartOfDay() / kMsecsPerDay;
    return Date{days < 0 ? days - fraction : days + fraction};
}

QDateTime Date::ToDateTime() const {
    // Far beyond any calendar QDate can hold, and not a number at all, have no date-time.
    if (!std::isfinite(value) || std::abs(value) > 1e9)
        return {};
    const double days = std::trunc(value);
    const qint64 msecs = std::llround(std::abs(value - days) * kMsecsPerDay);
    const qint64 msecsPerDay = qint64(kMsecsPerDay);
    const QDate day = baseDay().addDays(qint64(days) + msecs / msecsPerDay);
    return QDateTime(day, QTime::fromMSecsSinceStartOfDay(int(msecs % msecsPerDay)));
}

} // namespace pagesift
