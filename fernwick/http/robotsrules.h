#pragma once

#include <chrono>
#include <QString>
#include <vector>

// What a site's robots.txt asks of one user agent: which paths it may fetch and how long
// it should wait between two requests.
//
// The groups that name the agent apply (all of them, merged); only when none does, the
// groups for "*". A group's name matches when, cut before its first "/" (a version),
// it equals one of the words of the agent text, letter case ignored ("Mozilla" and
// "MSIE" name "Mozilla/4.0 (compatible; MSIE 6.0; ...)"). Of the Allow and Disallow
// rules whose pattern matches the path and query, the longest pattern decides, Allow on
// a tie; none matching allows. In a pattern "*" stands for any run of characters and a
// "$" at its end for the end of the address. An empty Disallow allows everything.
class RobotsRules {
public:
    static constexpr std::chrono::milliseconds MaxCrawlDelay{10'000};

    // No rules: everything allowed, no delay (a missing or unreadable file).
    RobotsRules() = default;
    static RobotsRules Parse(const QString& text, const QString& userAgent);

    // pathAndQuery as sent, "/dir/page?x=1" (percent-encoded).
    bool Allows(const QString& pathAndQuery) const;
    // The Crawl-delay of the agent's groups, at most MaxCrawlDelay.
    std::chrono::milliseconds CrawlDelay() const { return crawlDelay_; }

private:
    struct Rule {
        QString pattern; // percent-escapes in upper case
        bool allow = false;
    };

    std::vector<Rule> rules_;
    std::chrono::milliseconds crawlDelay_{0};
};
