#pragma once

#include "corvane/app/sourcesettings.h"

#include <functional>
#include <QString>
#include <vector>

class cFernwick;

// Where crawlers take search results and page ranks from, whether inbound links are
// counted and whether robots.txt is respected, as the settings say when a collection or
// a link check begins: every crawler the program starts is given the same.
struct CrawlerSources {
    SourceSettings settings;
    QString openPageRankKey; // read from the secret store only when Open PageRank is chosen

    static CrawlerSources Load();

    // One property write each, in the order of the crawler's properties. Each is a call
    // that serves the crawler's callbacks while it waits, so the caller checks between
    // them that its crawler is still there. They hold copies of the values.
    std::vector<std::function<void(cFernwick&)>> Steps() const;
};
