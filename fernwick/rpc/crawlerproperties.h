#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The plain values of a crawler object, as the client reads and writes them by name.
// Unset values are the empty text, 0 or false, except where a default is given below.
// Properties added later come last, so an owner that knows only the earlier ones works as
// before.
struct CrawlerProperties {
    QString KeyWord;
    qint32 MaxGoogleRank = 0;
    qint32 MinPageRank = 0;
    qint32 MinLinks = 0;
    qint32 StartPage = 0;
    bool CountOutbound = false;
    QString StartURL;
    QString ValidLinkURL;
    qint32 MaxDepth = 0;
    QString FindLinkURL;
    bool Working = false;
    bool Stopped = false;
    // Why the last search, or a page-rank or link-count lookup for it, could not be
    // read ("www.google.com: Connection refused"); empty when all of it was read. Set
    // by the crawler, for the owner to read once the page is complete.
    QString FailureReason;
    // Where results and page ranks come from: "Classic" (also when empty) or "SearXNG"
    // with the base address of an instance; "Classic" or "OpenPageRank" with its API key
    // (never written to a log).
    QString SearchService;
    QString SearXNGAddress;
    QString PageRankService;
    QString OpenPageRankKey;
    // Whether each result's inbound links are counted and held against MinLinks; an
    // owner that never writes it gets them counted.
    bool CheckInboundLinks = true;
    // Read the pages of the sites screened or crawled as each site's robots.txt allows,
    // with its crawl delay; off, the requests are those of a crawler that knows no
    // robots.txt.
    bool RespectRobotsTxt = false;

    // Every name, in the order of the interface.
    static const QStringList& Names();

    // The value of a property as it travels on the wire. Both throw rpc::CallError for
    // an unknown name; Write also for a value of the wrong kind (a number that is not a
    // whole 32-bit value, a text for a flag, ...), leaving the property as it was.
    QJsonValue Read(const QString& name) const;
    void Write(const QString& name, const QJsonValue& value);
};
