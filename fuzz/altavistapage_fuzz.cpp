// Feeds arbitrary bytes, read as UTF-8, to AltavistaSearchpage::ParseFromHTML, twice on
// one object from the first result and twice from the largest starting result a caller
// can give (where numbering the results overflows).

#include "pagesift/altavistasearchpage.h"
#include "searchpage_fuzz.h"

#include <limits>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pagefuzz::UseLogFolder("altavistapage_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString html = pagefuzz::Page(data, size);
    for (pagesift::Long start : {pagesift::Long(1), std::numeric_limits<pagesift::Long>::max()}) {
        pagefuzz::CheckSearchPage<pagesift::AltavistaSearchpage>(
            [&](pagesift::AltavistaSearchpage& page) { return page.ParseFromHTML(html, start); });
    }
    return 0;
}
