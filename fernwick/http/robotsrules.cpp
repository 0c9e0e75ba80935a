#include "robotsrules.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <QRegularExpression>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// One spelling for every address: characters outside printable ASCII percent-encoded as
// UTF-8, every escape in upper case, so that "/caf%c3%a9" and "/café" compare equal.
QString canonical(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '%' && i + 2 < bytes.size() && isHexDigit(bytes[i + 1]) &&
            isHexDigit(bytes[i + 2])) {
            out += '%';
            out += char(std::toupper(static_cast<unsigned char>(bytes[i + 1])));
            out += char(std::toupper(static_cast<unsigned char>(bytes[i + 2])));
            i += 2;
        } else if (c <= 0x20 || c >= 0x7f) {
            out += '%';
            out += QByteArray::number(c, 16).rightJustified(2, '0').toUpper();
        } else {
            out += char(c);
        }
    }
    return QString::fromLatin1(out);
}

// Whether the whole of text matches pattern, where "*" stands for any run of characters.
bool wildcardMatch(QStringView pattern, QStringView text) {
    qsizetype p = 0;
    qsizetype t = 0;
    qsizetype star = -1; // the last "*" seen, and where its run began in text
    qsizetype starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            starText = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star >= 0) {
            p = star + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

bool patternMatches(const QString& pattern, const QString& path) {
    if (pattern.endsWith(u'$'))
        return wildcardMatch(QStringView(pattern).chopped(1), path);
    return wildcardMatch(QString(pattern + u'*'), path);
}

// The words of an agent text: "Mozilla/4.0 (compatible; MSIE 6.0)" gives mozilla, 4.0,
// compatible, msie, 6.0.
QStringList agentWords(const QString& agent) {
    static const QRegularExpression separators(u"[^A-Za-z0-9_.\\-]+"_s);
    return agent.toLower().split(separators, Qt::SkipEmptyParts);
}

struct Group {
    QStringList agents; // lower-cased, versions cut off
    std::vector<std::pair<QString, bool>> rules;
    std::optional<double> delaySeconds;
};

std::vector<Group> readGroups(const QString& text) {
    std::vector<Group> groups;
    bool readingAgents = false;
    QString content = text;
    if (content.startsWith(QChar(0xfeff)))
        content.remove(0, 1);
    static const QRegularExpression lineEnds(u"\r\n|\r|\n"_s);
    for (QString line : content.split(lineEnds)) {
        if (const qsizetype hash = line.indexOf(u'#'); hash >= 0)
            line.truncate(hash);
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        const QString field = line.left(colon).trimmed().toLower();
        const QString value = line.mid(colon + 1).trimmed();
        if (field == "user-agent"_L1) {
            if (!readingAgents || groups.empty())
                groups.emplace_back();
            readingAgents = true;
            groups.back().agents << value.section(u'/', 0, 0).trimmed().toLower();
        } else if (field == "allow"_L1 || field == "disallow"_L1) {
            readingAgents = false;
            if (groups.empty() || value.isEmpty())
                continue;
            QString pattern = value;
            if (!pattern.startsWith(u'/') && !pattern.startsWith(u'*'))
                pattern.prepend(u'/');
            groups.back().rules.emplace_back(canonical(pattern), field == "allow"_L1);
        } else if (field == "crawl-delay"_L1) {
            readingAgents = false;
            bool ok = false;
            const double seconds = value.toDouble(&ok);
            if (!groups.empty() && ok && std::isfinite(seconds) && seconds >= 0) {
                std::optional<double>& delay = groups.back().delaySeconds;
                delay = std::max(delay.value_or(0.0), seconds);
            }
        }
        // Other lines (Sitemap, Host, ...) neither belong to a group nor end one.
    }
    return groups;
}

} // namespace

RobotsRules RobotsRules::Parse(const QString& text, const QString& userAgent) {
    const std::vector<Group> groups = readGroups(text);
    const QStringList words = agentWords(userAgent);
    const auto names = [&](const Group& group) {
        return std::any_of(group.agents.begin(), group.agents.end(), [&](const QString& name) {
            return name != u"*"_s && !name.isEmpty() && words.contains(name);
        });
    };
    const auto star = [](const Group& group) { return group.agents.contains(u"*"_s); };
    const bool named = std::any_of(groups.begin(), groups.end(), names);

    RobotsRules rules;
    double delaySeconds = 0;
    for (const Group& group : groups) {
        if (named ? !names(group) : !star(group))
            continue;
        for (const auto& [pattern, allow] : group.rules)
            rules.rules_.push_back({pattern, allow});
        delaySeconds = std::max(delaySeconds, group.delaySeconds.value_or(0.0));
    }
    const auto delay = std::chrono::milliseconds(std::llround(std::min(delaySeconds, 10.0) * 1000));
    rules.crawlDelay_ = std::min(delay, MaxCrawlDelay);
    return rules;
}

bool RobotsRules::Allows(const QString& pathAndQuery) const {
    const QString path = canonical(pathAndQuery.isEmpty() ? u"/"_s : pathAndQuery);
    if (path == "/robots.txt"_L1)
        return true;
    const Rule* decisive = nullptr;
    for (const Rule& rule : rules_) {
        if (!patternMatches(rule.pattern, path))
            continue;
        if (decisive == nullptr || rule.pattern.size() > decisive->pattern.size() ||
            (rule.pattern.size() == decisive->pattern.size() && rule.allow))
            decisive = &rule;
    }
    return decisive == nullptr || decisive->allow;
}
