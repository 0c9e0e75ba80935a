#pragma once

#include "sources.h"

#include <QString>

// Page ranks from Open PageRank: up to 100 domains a request,
// GET https://openpagerank.com/api/v1.0/getPageRank?domains[]=<d1>&domains[]=<d2>...
// with the key in the header "API-OPR"; each answer item gives the domain's
// page_rank_integer. The domain of an address is its host.
class OpenPageRank : public PageRankService {
public:
    static const QString Endpoint;
    static constexpr int MaxDomains = 100;

    explicit OpenPageRank(const QString& key) : key_(key.trimmed()) {}

    int BatchSize() const override { return MaxDomains; }
    ServiceRequest Request(const QStringList& addresses) const override;
    QList<int> ReadRanks(const QString& answer, const QStringList& addresses) const override;
    QString FailureText(const QString& host, int status, const QString& reason) const override;

    // The domain asked for an address: its host, lower-cased; empty when it has none.
    static QString DomainOf(const QString& address);

private:
    // The text for an answer that refuses the request, by its status; empty for others.
    static QString RefusalText(int status);

    QString key_;
};
