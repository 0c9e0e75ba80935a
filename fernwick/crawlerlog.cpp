#include "crawlerlog.h"

#include <QLocale>

void CrawlerLog::Add(const QString& text, const QDateTime& when) {
    text_.prepend(QLocale::system().toString(when, QLocale::ShortFormat) + QStringLiteral(" | ") +
                  text + QStringLiteral("\r\n"));
    if (text_.size() > LogLimit)
        text_.truncate(LogKept);
}
