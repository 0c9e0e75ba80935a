/*
 * Turns the keyword box into search jobs and deals out their result pages one at a time. BuildJobs
 * gives each non-blank line its own job, with the phrase normalised, and sets every job to the
 * same last page, taken from the position limit. JobPool::Next hands out the page of the job with
 * the lowest NextPage, and PagesLeft counts the pages still to come.
 */
#include "jobpool.h"

#include "corvane/app/appsettings.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

QString NormalisePhrase(const QString& line) {
    if (line.startsWith(u"link:"_s, Qt::CaseInsensitive))
        return line;
    if (line.contains(u"http:"_s, Qt::CaseInsensitive) ||
        line.contains(u"www."_s, Qt::CaseInsensitive) ||
        line.contains(u".com"_s, Qt::CaseInsensitive))
        return u"link:"_s + line;
    return line;
}

SearchLimits SearchLimits::Stored() {
    const AppSettingsRecord& settings = AppSettings();
    return {settings.MaxResults, settings.MaxRank, settings.MaxThreads, settings.MinPR,
            settings.MinInboundLinks};
}

QList<SearchJob> BuildJobs(const QString& keywordText, qint32 maxPosition, bool countOutbound) {
    // Pages hold 100 positions and are numbered from 0. A limit of 100 gives (100-1)/100 = 0, so
    // one page; 250 gives page 2 as the last; 0 stands for 1000 and gives page 9.
    const qint32 lastPage = (SearchLimits::PositionLimitOf(maxPosition) - 1) / 100;
    QList<SearchJob> jobs;
    for (QString line : keywordText.split(u'\n')) {
        // Splitting on '\n' leaves the '\r' of Windows line ends on each line, where it would
        // become part of the phrase.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        jobs.append({NormalisePhrase(line), 0, lastPage, countOutbound});
    }
    return jobs;
}

int JobPool::PagesLeft() const {
    if (exhausted_)
        return 0;
    int left = 0;
    for (const SearchJob& job : jobs_)
        left += std::max(job.LastPage - job.NextPage + 1, 0);
    return left;
}

std::optional<JobPool::Page> JobPool::Next() {
    if (exhausted_ || jobs_.isEmpty()) {
        exhausted_ = true;
        return std::nullopt;
    }
    // The least-served phrase, the first one on a tie.
    const auto job =
        std::min_element(jobs_.begin(), jobs_.end(), [](const SearchJob& a, const SearchJob& b) {
            return a.NextPage < b.NextPage;
        });
    if (job->LastPage < job->NextPage) {
        exhausted_ = true;
        return std::nullopt;
    }
    const Page page{job->KeyWord, job->NextPage, job->CountOutbound};
    ++job->NextPage;
    return page;
}
