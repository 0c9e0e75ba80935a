#pragma once

#include <QString>

// Where a search takes its results, page ranks and inbound-link counts from, and whether
// the crawl honours robots.txt: kept in the settings file beside the search limits
// (group "General", as text), the Open PageRank key in the secret store only.
struct SourceSettings {
    // The texts stored for each choice.
    static const QString Classic;      // SearchService, PageRankService, InboundLinkCounts
    static const QString SearXNG;      // SearchService
    static const QString OpenPageRank; // PageRankService
    static const QString NotChecked;   // InboundLinkCounts

    QString SearchService = Classic;
    QString SearXNGAddress;
    QString PageRankService = Classic;
    QString InboundLinkCounts = Classic;
    bool RespectRobotsTxt = true;

    bool CheckInboundLinks() const { return InboundLinkCounts != NotChecked; }

    bool operator==(const SourceSettings&) const = default;
};

// The stored choices; a key that is absent or holds no known choice gives its default.
SourceSettings LoadSourceSettings();
void SaveSourceSettings(const SourceSettings& settings);

// The Open PageRank API key, from the secret store (empty when there is none).
QString ReadOpenPageRankKey();
// False when no store took it; an empty key removes it.
bool WriteOpenPageRankKey(const QString& key);

// Why these choices cannot be used: the message the user is shown and the entry to mend.
// SearXNG needs an http:// or https:// address, Open PageRank a key.
struct SourceSettingsProblem {
    enum Entry { None, SearXNGAddress, OpenPageRankKey };
    Entry entry = None;
    QString message;
};
SourceSettingsProblem CheckSourceSettings(const SourceSettings& settings,
                                          const QString& openPageRankKey);
