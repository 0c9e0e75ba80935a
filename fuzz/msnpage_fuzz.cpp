// Feeds arbitrary bytes, read as UTF-8, to MSNSearchPage::ParseFromHTML, twice on one object.

#include "pagesift/msnsearchpage.h"
#include "searchpage_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pagefuzz::UseLogFolder("msnpage_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString html = pagefuzz::Page(data, size);
    pagefuzz::CheckSearchPage<pagesift::MSNSearchPage>(
        [&](pagesift::MSNSearchPage& page) { return page.ParseFromHTML(html); });
    return 0;
}
