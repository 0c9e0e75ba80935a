#include "classicsources.h"

#include "helvick/loader/googleranklibrary.h"
#include "helvick/loader/rankanswer.h"
#include "pagesift/googlesearchpage.h"

using namespace Qt::Literals::StringLiterals;

const QString ClassicSearch::Host = u"www.google.com"_s;

QString ClassicSearch::Address(const SearchQuery& query) {
    QString phrase = query.keyWord;
    phrase.replace(u' ', u'+');
    const QString search = u"http://"_s + Host + u"/search?as_q="_s + phrase;
    if (query.startPage != 0)
        return search + u"&filter=0&num=100&start="_s +
               QString::number(qint64(query.startPage) * 100);
    if (query.maxGoogleRank >= 100)
        return search + u"&filter=0&num=100"_s;
    return search + u"&num="_s + QString::number(query.maxGoogleRank);
}

ServiceRequest ClassicSearch::Begin(const SearchQuery& query) {
    query_ = query;
    results_ = {};
    return {Address(query), {}};
}

std::optional<ServiceRequest> ClassicSearch::Read(const QString& answer) {
    // The parser was written for pages whose lines end in CR LF.
    QString page = answer;
    page.replace(u'\n', u"\r\n"_s);
    pagesift::GoogleSearchPage parsed;
    // A failed parse leaves what was read; the results say the rest.
    parsed.ParseFromHTML(page, Host);
    results_.pastLastPage = double(query_.startPage) * 100 > parsed.StartingResult;
    for (pagesift::Long i = 1; i <= parsed.Results->Count(); ++i) {
        const auto item = parsed.Results->Items(i);
        results_.results.append({item->URL, item->Position});
    }
    return std::nullopt;
}

ServiceRequest ClassicRank::Request(const QStringList& addresses) const {
    const RankQueryAddress query = library_.QueryAddress(addresses.value(0));
    if (!query.Succeeded())
        throw RankLibraryMissing(query.error.toStdString());
    return {query.address, {}};
}

QList<int> ClassicRank::ReadRanks(const QString& answer, const QStringList& /*addresses*/) const {
    return {RankFromAnswer(answer)};
}
