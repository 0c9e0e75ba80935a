// Feeds arbitrary bytes, read as UTF-8, to GoogleSearchPage::ParseFromHTML. Each input
// is parsed twice on the same object: the second parse must empty the lists and reach
// the same answer. Failed parses write their log into a temporary folder of this run.

#include "pagesift/failurelog.h"
#include "pagesift/googlesearchpage.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace {

// Removed with its logs when the run ends normally.
QTemporaryDir& logFolder() {
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/googlepage_fuzz-XXXXXX"));
    return folder;
}

volatile std::size_t sink = 0;

template <typename List, typename Visit> std::size_t sumItems(const List& list, Visit visit) {
    std::size_t sum = 0;
    for (pagesift::Long i = 1; i <= list.Count(); ++i) {
        const auto item = list.Items(i);
        if (!item)
            __builtin_trap(); // a list hands out every item from 1 to Count
        sum += visit(*item);
    }
    return sum;
}

// Reads every field the parse can set, so none of the work is optimised away.
std::size_t touch(const pagesift::GoogleSearchPage& page) {
    std::size_t sum = std::size_t(page.SearchTerm.size()) + page.ParseErrorDetails().size();
    sum += std::size_t(page.TotalResults != 0) + std::size_t(page.StartingResult != 0);
    sum += sumItems(*page.PageAds, [](const pagesift::GooglePageAdItem& ad) {
        return std::size_t(ad.Title.size() + ad.Text.size() + ad.URLLine.size() +
                           ad.DestinationURL.size() + ad.Position);
    });
    sum += sumItems(*page.AdWords, [](const pagesift::GoogleAdWordItem& link) {
        return std::size_t(link.Title.size() + link.TextLine1.size() + link.TextLine2.size() +
                           link.URLLine.size() + link.DestinationURL.size() +
                           link.LocalInfo.size() + link.Position);
    });
    sum += sumItems(*page.Results, [](const pagesift::GoogleResultItem& result) {
        return std::size_t(result.Title.size() + result.Text.size() + result.URL.size() +
                           result.Position) +
               std::size_t(result.UpdatedDate.value != 0);
    });
    return sum;
}

struct Outcome {
    bool parsed;
    QString details;
    pagesift::Long pageAds;
    pagesift::Long adWords;
    pagesift::Long results;
};

Outcome parseOnce(pagesift::GoogleSearchPage& page, const QString& html) {
    const bool parsed = page.ParseFromHTML(html);
    sink = sink + touch(page);
    return {parsed, page.ParseErrorDetails(), page.PageAds->Count(), page.AdWords->Count(),
            page.Results->Count()};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!logFolder().isValid()) {
        std::fprintf(stderr, "googlepage_fuzz: cannot create a log folder: %s\n",
                     qPrintable(logFolder().errorString()));
        std::exit(EXIT_FAILURE);
    }
    pagesift::SetAppPath(logFolder().path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString html = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    pagesift::GoogleSearchPage page;
    const Outcome first = parseOnce(page, html);
    const Outcome second = parseOnce(page, html);

    // A success clears the error text; a failure always explains itself.
    if (first.parsed != first.details.isEmpty())
        __builtin_trap();
    // The lists are emptied at the start of every parse, so the page reads the same again.
    if (second.parsed != first.parsed || second.details != first.details ||
        second.pageAds != first.pageAds || second.adWords != first.adWords ||
        second.results != first.results)
        __builtin_trap();
    return 0;
}
