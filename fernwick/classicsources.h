#pragma once

#include "sources.h"

#include <QString>

// The classic results pages: one page of up to 100 results per request, read with the
// Google results page parser.
class ClassicSearch : public SearchService {
public:
    static const QString Host;

    ServiceRequest Begin(const SearchQuery& query) override;
    std::optional<ServiceRequest> Read(const QString& answer) override;
    const FoundResults& Results() const override { return results_; }

    // The address of the results page for a query.
    static QString Address(const SearchQuery& query);

private:
    SearchQuery query_;
    FoundResults results_;
};

// The classic toolbar query, one address a request, through the page-rank library.
class ClassicRank : public PageRankService {
public:
    explicit ClassicRank(const GoogleRankLibrary& library) : library_(library) {}

    int BatchSize() const override { return 1; }
    ServiceRequest Request(const QStringList& addresses) const override;
    QList<int> ReadRanks(const QString& answer, const QStringList& addresses) const override;

private:
    const GoogleRankLibrary& library_;
};
