/*
 * Takes the source settings as they stand now, with the Open PageRank key read only when that
 * service is chosen, and turns them into one crawler property write per setting for every crawler
 * of a collection.
 */
#include "crawlersources.h"

#include "fernwick/rpc/cfernwick.h"

CrawlerSources CrawlerSources::Load() {
    CrawlerSources sources;
    sources.settings = LoadSourceSettings();
    if (sources.settings.PageRankService == SourceSettings::OpenPageRank)
        sources.openPageRankKey = ReadOpenPageRankKey();
    return sources;
}

std::vector<std::function<void(cFernwick&)>> CrawlerSources::Steps() const {
    // The lambdas capture these local copies by value, so each step stays valid after this object
    // is reloaded or gone.
    const SourceSettings s = settings;
    const QString key = openPageRankKey;
    return {
        [s](cFernwick& c) { c.SetSearchService(s.SearchService); },
        [s](cFernwick& c) { c.SetSearXNGAddress(s.SearXNGAddress); },
        [s](cFernwick& c) { c.SetPageRankService(s.PageRankService); },
        [key](cFernwick& c) { c.SetOpenPageRankKey(key); },
        [s](cFernwick& c) { c.SetCheckInboundLinks(s.CheckInboundLinks()); },
        [s](cFernwick& c) { c.SetRespectRobotsTxt(s.RespectRobotsTxt); },
    };
}
