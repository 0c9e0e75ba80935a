#include "linkhistorytext.h"

#include <QLocale>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace {

QString dayText(const QDate& day) {
    return day.isNull() ? u"never"_s : QLocale().toString(day, QLocale::ShortFormat);
}

QString outcomeText(LinkHistory::Outcome outcome) {
    switch (outcome) {
    case LinkHistory::Outcome::Linked:
        return u"Linked"_s;
    case LinkHistory::Outcome::NotLinked:
        return u"Not linked"_s;
    case LinkHistory::Outcome::Lost:
        return u"Lost"_s;
    case LinkHistory::Outcome::NotChecked:
        return u"Could not be checked"_s;
    case LinkHistory::Outcome::None:
        break;
    }
    return {};
}

} // namespace

std::vector<HistoryLine> DescribeHistory(const LinkHistory& history) {
    if (history == LinkHistory())
        return {};
    QString lastCheck = dayText(history.LastChecked);
    if (history.LastOutcome != LinkHistory::Outcome::None)
        lastCheck += u", "_s + outcomeText(history.LastOutcome);
    std::vector<HistoryLine> lines = {{u"First seen:"_s, dayText(history.FirstSeen)},
                                      {u"Last seen:"_s, dayText(history.LastSeen)},
                                      {u"Lost on:"_s, dayText(history.LostOn)},
                                      {u"Last checked:"_s, lastCheck}};
    if (!history.LastReason.isEmpty())
        lines.push_back({u"Reason:"_s, history.LastReason});
    return lines;
}

QString HistoryText(const LinkHistory& history) {
    QStringList lines;
    for (const HistoryLine& line : DescribeHistory(history))
        lines << line.caption + u' ' + line.value;
    return lines.join(u'\n');
}
