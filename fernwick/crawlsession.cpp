#include "crawlsession.h"

#include "fernwick/rpc/crawlerproperties.h"

#include <cstdio>
#include <QEventLoop>

const QString CrawlSession::UserAgent = HttpTransfer::BrowserUserAgent();

void ReportCrawlError(const char* where, const std::exception& error) {
    std::fprintf(stderr, "fernwick: %s: %s\n", where, error.what());
}

CrawlSession::CrawlSession(CrawlerProperties& properties)
    : properties_(properties), robots_(UserAgent), httpOut_(robots_), httpVerifyLink_(robots_) {
    for (QTimer* timer : {&tmrNextGet_, &tmrNextPage_}) {
        timer->setInterval(TimerInterval);
        timer->setTimerType(Qt::PreciseTimer); // a coarse timer may fire 25 ms early
    }
}

void CrawlSession::Load() {
    if (loaded_)
        return;
    loaded_ = true;
    http1_.SetUserAgent(UserAgent);
    httpOut_.SetUserAgent(UserAgent);
    httpVerifyLink_.SetUserAgent(UserAgent);
}

void CrawlSession::Unload() {
    tmrNextGet_.stop();
    tmrNextPage_.stop();
    http1_.Abort();
    httpOut_.Abort();
    httpVerifyLink_.Abort();
    robots_.AbortFetches();
    emit Unloaded();
    txtLog_.Clear();
    loaded_ = false;
    Wake();
}

HttpTransfer& CrawlSession::Http1() {
    Load();
    return http1_;
}

PoliteTransfer& CrawlSession::HttpOut() {
    Load();
    httpOut_.SetRespectRobots(properties_.RespectRobotsTxt);
    return httpOut_;
}

PoliteTransfer& CrawlSession::HttpVerifyLink() {
    Load();
    httpVerifyLink_.SetRespectRobots(properties_.RespectRobotsTxt);
    return httpVerifyLink_;
}

QTimer& CrawlSession::TmrNextGet() {
    Load();
    return tmrNextGet_;
}

QTimer& CrawlSession::TmrNextPage() {
    Load();
    return tmrNextPage_;
}

void CrawlSession::WaitFor(const bool& done) {
    while (!done && !properties_.Stopped) {
        QEventLoop loop;
        waits_.push_back(&loop);
        loop.exec();
        waits_.pop_back();
    }
}

void CrawlSession::Wake() {
    for (QEventLoop* loop : waits_)
        loop->quit();
}

void CrawlSession::AddLog(const QString& Ads) {
    Load();
    txtLog_.Add(Ads);
}

void CrawlSession::RecordFailure(const QString& reason) {
    QString& kept = properties_.FailureReason;
    if (kept.isEmpty())
        kept = reason;
}

void CrawlSession::RecordFailure(const char* what, const std::exception& error) {
    ReportCrawlError(what, error);
    RecordFailure(QString::fromUtf8(error.what()));
}
