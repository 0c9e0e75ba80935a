#include "fernwick/crawlerlog.h"
#include "qtprinters.h"

#include <gtest/gtest.h>
#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace {

const QDateTime kWhen(QDate(2026, 12, 12), QTime(9, 5, 7));

QString line(const QString& text) {
    return QLocale::system().toString(kWhen, QLocale::ShortFormat) + u" | "_s + text + u"\r\n"_s;
}

TEST(CrawlerLog, PutsTheNewestLineFirst) {
    CrawlerLog log;
    log.Add(u"Openinig URL - http://www.google.com/search?as_q=x&num=10"_s, kWhen);
    log.Add(u"second"_s, kWhen);
    EXPECT_EQ(log.Text(), line(u"second"_s) +
                              line(u"Openinig URL - http://www.google.com/search?as_q=x&num=10"_s));
    log.Clear();
    EXPECT_EQ(log.Text(), QString());
}

TEST(CrawlerLog, IsCutToItsFirst20000CharactersOncePast25000) {
    CrawlerLog log;
    const QString entry(1000, u'x');
    const qsizetype lineLength = line(entry).size();
    int added = 0;
    while (log.Text().size() + lineLength <= CrawlerLog::LogLimit) {
        log.Add(entry, kWhen);
        ++added;
    }
    const QString full = log.Text();
    EXPECT_EQ(full.size(), added * lineLength); // at the limit, nothing is cut
    const QString newest = u"newest"_s + entry; // one more line passes the limit
    log.Add(newest, kWhen);
    EXPECT_EQ(log.Text(), (line(newest) + full).left(CrawlerLog::LogKept));
}

} // namespace
