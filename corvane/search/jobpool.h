#pragma once

#include <optional>
#include <QList>
#include <QString>

// One phrase of a search: the pages of it handed out so far and its last page.
struct SearchJob {
    QString KeyWord;
    qint32 NextPage = 0; // also the next 0-based page to hand out
    qint32 LastPage = 0;
    bool CountOutbound = false;
};

// The position limit used when the user asks for no maximum (0): the engine serves at
// most 1000 results, ten pages of 100.
constexpr qint32 kAllPositions = 1000;

// The limits of a search as the user typed them in the search window. A position limit
// of 0 means every position, a result limit of 0 no limit.
struct SearchLimits {
    qint32 maxResults = 100;
    qint32 maxPosition = 100;
    qint32 maxThreads = 1;
    qint32 minPageRank = 3;
    qint32 minLinks = 10;

    // The deepest position a crawler accepts.
    qint32 PositionLimit() const { return PositionLimitOf(maxPosition); }

    static qint32 PositionLimitOf(qint32 maxPosition) {
        return maxPosition > 0 ? maxPosition : kAllPositions;
    }

    // The limits kept in the user's settings (AppSettings).
    static SearchLimits Stored();
};

// The values a limit may take, as the search window and the command line check them.
struct LimitRange {
    qint32 minimum;
    qint32 maximum;
};
constexpr LimitRange kMaxResultsRange{0, 99999};
constexpr LimitRange kMaxPositionRange{0, 99999};
constexpr LimitRange kMaxThreadsRange{1, 10};
constexpr LimitRange kMinPageRankRange{0, 10};
constexpr LimitRange kMinLinksRange{0, 99999};

// A line of the keyword box as it is searched: a line that does not begin with "link:"
// (letter case ignored) but mentions "http:", "www." or ".com" (letter case ignored)
// gets "link:" in front; nothing else changes, spaces included.
QString NormalisePhrase(const QString& line);

// The jobs of a keyword text: one per line that holds more than spaces, in order, each
// with the last page that the position limit reaches (0 means every position).
QList<SearchJob> BuildJobs(const QString& keywordText, qint32 maxPosition, bool countOutbound);

// The pages of a search, dealt breadth-first: every phrase gets its page 0 before any
// phrase gets its page 1, in the order of the phrases.
class JobPool {
public:
    struct Page {
        QString keyWord;
        qint32 page = 0;
        bool countOutbound = false;
    };

    explicit JobPool(QList<SearchJob> jobs = {}) : jobs_(std::move(jobs)) {}

    // The next page to search, or nothing once every page has been handed out.
    std::optional<Page> Next();
    bool Exhausted() const { return exhausted_; }
    // How many pages are still to be handed out.
    int PagesLeft() const;
    const QList<SearchJob>& Jobs() const { return jobs_; }

private:
    QList<SearchJob> jobs_;
    bool exhausted_ = false;
};
