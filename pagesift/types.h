#pragma once

#include "pagesift_export.h"

#include <compare>
#include <cstdint>
#include <QDate>
#include <QDateTime>

namespace pagesift {

using Long = std::int32_t;

// A date-time counted in days since 30 December 1899 00:00, the time of day as the
// fraction. Before the base day the whole part counts back while the fraction still
// runs forward in the day: -1.25 is 29 December 1899, 06:00.
struct PAGESIFT_EXPORT Date {
    double value = 0;

    static Date FromDate(QDate date);
    // Takes the wall-clock date and time of the value; its time zone is not looked at.
    static Date FromDateTime(const QDateTime& dateTime);
    // The wall-clock date and time as a local QDateTime.
    QDateTime ToDateTime() const;

    auto operator<=>(const Date&) const = default;
};

enum SEOEngine : Long {
    seoengGoogle = 0,
    seoengYahoo = 1,
    seoengMSN = 2,
    seoengOverture = 3,
    seoengAltavista = 4,
    seoengAOLSearch = 5,
    seoengLycos = 6,
    seoengTeoma = 7,
    seoengAllTheWeb = 8,
    seoengHotBot = 9,
    seoengAny = 1000,
};

enum SEOCSType : Long {
    seoctBroadCompetition = 0,
    seoctPhraseCompetition = 1,
    seoctTitleCompetition = 2,
    seoctAnchorCompetition = 3,
    seoctAny = 1000,
};

} // namespace pagesift
