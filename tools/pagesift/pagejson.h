#pragma once

#include "pagesift/altavistasearchpage.h"
#include "pagesift/collections.h"
#include "pagesift/googlesandboxpage.h"
#include "pagesift/googlesearchpage.h"
#include "pagesift/msnsearchpage.h"
#include "pagesift/overturesuggestpage.h"
#include "pagesift/webpagemeta.h"
#include "pagesift/yahoosearchpage.h"

#include <QString>

// A page object as one JSON object: "ok" (what the last parse returned), then the
// object's properties by their names in interface order. Numbers are numbers, dates
// "YYYY-MM-DD" or null when unset, lists arrays of their items (fields by name, in order).
namespace pagejson {

QString ToJson(const pagesift::GoogleSearchPage& page, bool ok);
QString ToJson(const pagesift::YahooSearchpage& page, bool ok);
QString ToJson(const pagesift::MSNSearchPage& page, bool ok);
QString ToJson(const pagesift::AltavistaSearchpage& page, bool ok);
QString ToJson(const pagesift::OvertureSuggestPage& page, bool ok);
QString ToJson(const pagesift::GoogleCPCResults& page, bool ok);
// The sandbox page's text after the parse goes with it as "sHTML".
QString ToJson(const pagesift::GoogleSandboxPage& page, bool ok, const QString& sHTML);
QString ToJson(const pagesift::WebPageMeta& page, bool ok);

} // namespace pagejson
