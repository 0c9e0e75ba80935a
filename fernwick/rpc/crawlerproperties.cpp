#include "crawlerproperties.h"

#include "callerror.h"

#include <cmath>
#include <limits>
#include <variant>

namespace {

using Member = std::variant<QString CrawlerProperties::*, qint32 CrawlerProperties::*,
                            bool CrawlerProperties::*>;

struct Property {
    const char* name;
    Member member;
};

const Property kProperties[] = {
    {"KeyWord", &CrawlerProperties::KeyWord},
    {"MaxGoogleRank", &CrawlerProperties::MaxGoogleRank},
    {"MinPageRank", &CrawlerProperties::MinPageRank},
    {"MinLinks", &CrawlerProperties::MinLinks},
    {"StartPage", &CrawlerProperties::StartPage},
    {"CountOutbound", &CrawlerProperties::CountOutbound},
    {"StartURL", &CrawlerProperties::StartURL},
    {"ValidLinkURL", &CrawlerProperties::ValidLinkURL},
    {"MaxDepth", &CrawlerProperties::MaxDepth},
    {"FindLinkURL", &CrawlerProperties::FindLinkURL},
    {"Working", &CrawlerProperties::Working},
    {"Stopped", &CrawlerProperties::Stopped},
    {"FailureReason", &CrawlerProperties::FailureReason},
    {"SearchService", &CrawlerProperties::SearchService},
    {"SearXNGAddress", &CrawlerProperties::SearXNGAddress},
    {"PageRankService", &CrawlerProperties::PageRankService},
    {"OpenPageRankKey", &CrawlerProperties::OpenPageRankKey},
    {"CheckInboundLinks", &CrawlerProperties::CheckInboundLinks},
    {"RespectRobotsTxt", &CrawlerProperties::RespectRobotsTxt},
};

const Member& find(const QString& name) {
    for (const Property& property : kProperties) {
        if (name == QLatin1StringView(property.name))
            return property.member;
    }
    throw rpc::CallError(QStringLiteral("no property %1").arg(name));
}

[[noreturn]] void wrongKind(const QString& name, const char* kind) {
    throw rpc::CallError(QStringLiteral("property %1 takes %2").arg(name, QLatin1StringView(kind)));
}

} // namespace

const QStringList& CrawlerProperties::Names() {
    static const QStringList names = [] {
        QStringList all;
        for (const Property& property : kProperties)
            all << QString::fromLatin1(property.name);
        return all;
    }();
    return names;
}

QJsonValue CrawlerProperties::Read(const QString& name) const {
    return std::visit([this](auto member) { return QJsonValue(this->*member); }, find(name));
}

void CrawlerProperties::Write(const QString& name, const QJsonValue& value) {
    const Member& member = find(name);
    if (const auto* text = std::get_if<QString CrawlerProperties::*>(&member)) {
        if (!value.isString())
            wrongKind(name, "a text");
        this->*(*text) = value.toString();
    } else if (const auto* number = std::get_if<qint32 CrawlerProperties::*>(&member)) {
        const double given = value.toDouble(std::numeric_limits<double>::quiet_NaN());
        if (!value.isDouble() || std::trunc(given) != given ||
            given < std::numeric_limits<qint32>::min() ||
            given > std::numeric_limits<qint32>::max())
            wrongKind(name, "a whole number of 32 bits");
        this->*(*number) = qint32(given);
    } else {
        if (!value.isBool())
            wrongKind(name, "true or false");
        this->*std::get<bool CrawlerProperties::*>(member) = value.toBool();
    }
}
