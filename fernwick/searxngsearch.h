#pragma once

#include "sources.h"

#include <QString>

// Results from a SearXNG instance through its JSON interface:
// GET <base>/search?q=<phrase>&format=json&pageno=<n>. The instance decides how many
// results a page holds; its first page tells, and the pages that cover the positions of
// the crawler's page of 100 are asked for in turn. Results are numbered in the order the
// instance gives them.
class SearXNGSearch : public SearchService {
public:
    explicit SearXNGSearch(const QString& baseAddress);

    ServiceRequest Begin(const SearchQuery& query) override;
    std::optional<ServiceRequest> Read(const QString& answer) override;
    const FoundResults& Results() const override { return results_; }
    QString FailureText(const QString& host, int status, const QString& reason) const override;

    // What the user is told when the instance does not answer in JSON.
    QString NoJsonText() const;

private:
    ServiceRequest request(int pageNumber) const;

    QString base_;
    SearchQuery query_;
    FoundResults results_;
    qint64 first_ = 1; // the first and last position the page covers
    qint64 last_ = 0;
    int pageNumber_ = 1;  // the instance's page now asked for
    qint64 position_ = 1; // the position of its first result
    qint64 pageSize_ = 0; // 0 until the first page has told
};
