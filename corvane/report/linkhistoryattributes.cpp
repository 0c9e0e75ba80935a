#include "linkhistoryattributes.h"

#include "corvane/platform/xmlelement.h"

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace linkhistoryattributes {

namespace {

const QString kFirstSeen = u"LinkFirstSeen"_s;
const QString kLastSeen = u"LinkLastSeen"_s;
const QString kLostOn = u"LinkLostOn"_s;
const QString kLastChecked = u"LastChecked"_s;
const QString kOutcome = u"LastCheckOutcome"_s;
const QString kReason = u"LastCheckReason"_s;
const QString kChanges = u"LinkChanges"_s;

struct DateAttribute {
    const QString& name;
    QDate LinkHistory::*member;
};

const std::array<DateAttribute, 4> kDates = {{
    {kFirstSeen, &LinkHistory::FirstSeen},
    {kLastSeen, &LinkHistory::LastSeen},
    {kLostOn, &LinkHistory::LostOn},
    {kLastChecked, &LinkHistory::LastChecked},
}};

using Outcome = LinkHistory::Outcome;

const std::array<std::pair<Outcome, QString>, 4> kOutcomeNames = {{
    {Outcome::Linked, u"Linked"_s},
    {Outcome::NotLinked, u"NotLinked"_s},
    {Outcome::Lost, u"Lost"_s},
    {Outcome::NotChecked, u"NotChecked"_s},
}};

QString dayText(QDate day) {
    return day.toString(Qt::ISODate);
}

QDate day(QStringView text) {
    return QDate::fromString(text.toString(), Qt::ISODate);
}

QString changesText(const std::vector<LinkChange>& changes) {
    QStringList parts;
    for (const LinkChange& change : changes)
        parts << dayText(change.day) + (change.linked ? u'+' : u'-');
    return parts.join(u' ');
}

std::vector<LinkChange> changes(const QString& text) {
    std::vector<LinkChange> found;
    for (const QStringView part : QStringView(text).split(u' ', Qt::SkipEmptyParts)) {
        const QChar mark = part.back();
        const QDate when = day(part.chopped(1));
        if (when.isValid() && (mark == u'+' || mark == u'-'))
            found.push_back({when, mark == u'+'});
    }
    return found;
}

} // namespace

void Write(const LinkHistory& history, XmlElement& element) {
    if (history == LinkHistory())
        return;
    for (const auto& [name, member] : kDates)
        if (!(history.*member).isNull())
            element.SetAttribute(name, dayText(history.*member));
    for (const auto& [outcome, name] : kOutcomeNames)
        if (outcome == history.LastOutcome)
            element.SetAttribute(kOutcome, name);
    if (!history.LastReason.isEmpty())
        element.SetAttribute(kReason, history.LastReason);
    if (!history.Changes.empty())
        element.SetAttribute(kChanges, changesText(history.Changes));
}

LinkHistory Read(const std::vector<std::pair<QString, QString>>& attributes) {
    LinkHistory history;
    for (const auto& [name, value] : attributes) {
        if (name == kOutcome) {
            for (const auto& [outcome, outcomeName] : kOutcomeNames)
                if (value == outcomeName)
                    history.LastOutcome = outcome;
        } else if (name == kReason) {
            history.LastReason = value;
        } else if (name == kChanges) {
            history.Changes = changes(value);
        } else {
            for (const auto& [dateName, member] : kDates)
                if (name == dateName)
                    history.*member = day(value);
        }
    }
    return history;
}

} // namespace linkhistoryattributes
