/*
 * Loads, saves and checks where searches take their data from. Each choice is stored as the text
 * of one of the SourceSettings constants and is read back only when it matches one exactly; the
 * Open PageRank key goes to the secret store and never to the settings file. CheckSourceSettings
 * looks at the choices and the key together and names the first entry that makes them unusable.
 */
#include "corvane/app/sourcesettings.h"

#include "corvane/app/appsettings.h"
#include "corvane/platform/secretstore.h"

#include <QSettings>
#include <QStringList>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

const QString SourceSettings::Classic = u"Classic"_s;
const QString SourceSettings::SearXNG = u"SearXNG"_s;
const QString SourceSettings::OpenPageRank = u"OpenPageRank"_s;
const QString SourceSettings::NotChecked = u"NotChecked"_s;

namespace {

const QString kKeyName = u"OpenPageRankKey"_s;

// The trimmed text must equal a choice exactly, letter case included; anything else gives the
// first choice, so each list names its default first. E.g. "searxng" gives Classic.
QString readChoice(const QSettings& file, const QString& key, const QStringList& choices) {
    const QString text = file.value(key).toString().trimmed();
    return choices.contains(text) ? text : choices.first();
}

} // namespace

SourceSettings LoadSourceSettings() {
    const auto file = OpenSettings();
    SourceSettings s;
    s.SearchService =
        readChoice(*file, u"SearchService"_s, {SourceSettings::Classic, SourceSettings::SearXNG});
    s.SearXNGAddress = file->value(u"SearXNGAddress"_s).toString();
    s.PageRankService = readChoice(*file, u"PageRankService"_s,
                                   {SourceSettings::Classic, SourceSettings::OpenPageRank});
    s.InboundLinkCounts = readChoice(*file, u"InboundLinkCounts"_s,
                                     {SourceSettings::Classic, SourceSettings::NotChecked});
    // Only "False", in any letter case, turns it off; an absent or empty key gives true.
    s.RespectRobotsTxt = file->value(u"RespectRobotsTxt"_s)
                             .toString()
                             .trimmed()
                             .compare(u"False"_s, Qt::CaseInsensitive) != 0;
    return s;
}

void SaveSourceSettings(const SourceSettings& s) {
    const auto file = OpenSettings();
    file->setValue(u"SearchService"_s, s.SearchService);
    file->setValue(u"SearXNGAddress"_s, s.SearXNGAddress);
    file->setValue(u"PageRankService"_s, s.PageRankService);
    file->setValue(u"InboundLinkCounts"_s, s.InboundLinkCounts);
    file->setValue(u"RespectRobotsTxt"_s, s.RespectRobotsTxt ? u"True"_s : u"False"_s);
    // Pushes the values to storage before the call returns.
    file->sync();
}

QString ReadOpenPageRankKey() {
    // A missing entry reads as empty text.
    return secretstore::Read(kKeyName).value_or(QString());
}

bool WriteOpenPageRankKey(const QString& key) {
    return secretstore::Write(kKeyName, key);
}

SourceSettingsProblem CheckSourceSettings(const SourceSettings& settings,
                                          const QString& openPageRankKey) {
    if (settings.SearchService == SourceSettings::SearXNG) {
        const QUrl address(settings.SearXNGAddress.trimmed(), QUrl::StrictMode);
        const QString scheme = address.scheme().toLower();
        if (!address.isValid() || address.host().isEmpty() ||
            (scheme != u"http" && scheme != u"https"))
            return {SourceSettingsProblem::SearXNGAddress,
                    u"Please enter the address of your SearXNG instance, beginning with "
                    u"http:// or https://!"_s};
    }
    // The key is needed only when Open PageRank is chosen. The SearXNG test runs first, so when
    // both fail the address is the problem reported.
    if (settings.PageRankService == SourceSettings::OpenPageRank &&
        openPageRankKey.trimmed().isEmpty())
        return {SourceSettingsProblem::OpenPageRankKey,
                u"Please enter your Open PageRank API key!"_s};
    return {};
}
