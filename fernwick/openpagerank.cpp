#include "openpagerank.h"

#include <algorithm>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

const QString OpenPageRank::Endpoint = u"https://openpagerank.com/api/v1.0/getPageRank"_s;

QString OpenPageRank::DomainOf(const QString& address) {
    const QString trimmed = address.trimmed();
    const QUrl url(trimmed.contains(u"://"_s) ? trimmed : u"http://"_s + trimmed);
    return url.host().toLower();
}

ServiceRequest OpenPageRank::Request(const QStringList& addresses) const {
    if (key_.isEmpty())
        throw ServiceError(u"No Open PageRank key is set: enter it in the settings (page "
                           u"ranks are 0 without it)."_s);
    QStringList domains;
    for (const QString& address : addresses) {
        const QString domain = DomainOf(address);
        if (!domain.isEmpty() && !domains.contains(domain))
            domains << domain;
    }
    QString query;
    for (const QString& domain : domains) {
        query += query.isEmpty() ? u'?' : u'&';
        query += u"domains%5B%5D="_s + QString::fromLatin1(QUrl::toPercentEncoding(domain));
    }
    return {Endpoint + query, {{"API-OPR", key_.toUtf8()}}};
}

QString OpenPageRank::RefusalText(int status) {
    if (status == 401 || status == 403)
        return u"Open PageRank refused the API key (status %1): check the key in the settings. "
               u"Page ranks are 0 until it is accepted."_s.arg(status);
    if (status == 429)
        return u"The Open PageRank request quota of this key is used up (status 429). Page "
               u"ranks are 0 until it renews."_s;
    return {};
}

QList<int> OpenPageRank::ReadRanks(const QString& answer, const QStringList& addresses) const {
    const QJsonObject document = QJsonDocument::fromJson(answer.toUtf8()).object();
    const int status = document.value("status_code"_L1).toInt(200);
    if (const QString refusal = RefusalText(status); !refusal.isEmpty())
        throw ServiceError(refusal);
    const QJsonValue response = document.value("response"_L1);
    if (!response.isArray())
        throw ServiceError(u"Open PageRank sent an answer without page ranks."_s);

    QHash<QString, int> ranks;
    for (const QJsonValue& entry : response.toArray()) {
        const QJsonObject item = entry.toObject();
        // A domain the service does not know comes with a status of its own.
        if (item.value("status_code"_L1).toInt(200) != 200)
            continue;
        const int rank = std::clamp(item.value("page_rank_integer"_L1).toInt(), 0, 10);
        ranks.insert(item.value("domain"_L1).toString().toLower(), rank);
    }
    QList<int> result;
    for (const QString& address : addresses)
        result << ranks.value(DomainOf(address), 0);
    return result;
}

QString OpenPageRank::FailureText(const QString& host, int status, const QString& reason) const {
    const QString refusal = RefusalText(status);
    return refusal.isEmpty() ? TransferFailureText(host, status, reason) : refusal;
}
