// Feeds arbitrary bytes, read as UTF-8, to YahooSearchpage::ParseFromHTML, twice on one object.

#include "pagesift/yahoosearchpage.h"
#include "searchpage_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pagefuzz::UseLogFolder("yahoopage_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString html = pagefuzz::Page(data, size);
    pagefuzz::CheckSearchPage<pagesift::YahooSearchpage>(
        [&](pagesift::YahooSearchpage& page) { return page.ParseFromHTML(html); });
    return 0;
}
