// Feeds arbitrary bytes, read as UTF-8, to GoogleCPCResults::ParseFromHTML, twice on one
// collection: each parse appends the same rows, so the count doubles, and the page text
// stays as it was.

#include "pagefuzz.h"
#include "pagesift/collections.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString original = pagefuzz::Page(data, size);
    QString html = original;
    pagesift::GoogleCPCResults results;

    const bool first = results.ParseFromHTML(html);
    const QString details = results.ParseErrorDetails();
    const pagesift::Long count = results.Count();
    const bool second = results.ParseFromHTML(html);

    pagefuzz::Check(first == details.isEmpty());
    pagefuzz::Check(second == first && results.ParseErrorDetails() == details);
    pagefuzz::Check(results.Count() == 2 * count);
    pagefuzz::Check(html == original);
    pagefuzz::sink =
        pagefuzz::sink + pagefuzz::SumItems(results, [](const pagesift::GoogleCPCResultItem& item) {
            return std::size_t(item.Keyword.size()) + std::size_t(item.Clicks >= 0.1) +
                   std::size_t(item.CPC != 0);
        });
    pagefuzz::Check(results.MostRecentItem() != nullptr);
    return 0;
}
