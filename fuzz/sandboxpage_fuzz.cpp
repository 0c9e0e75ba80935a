// Feeds arbitrary bytes, read as UTF-8, to GoogleSandboxPage::ParseFromHTML, twice on one
// object and one text: the parse only ever deletes from the text, and the lists only grow.

#include "pagefuzz.h"
#include "pagesift/googlesandboxpage.h"

namespace {

struct Counts {
    pagesift::Long specific, similar, additional;
};

// The three counts are taken before and after each parse so that LLVMFuzzerTestOneInput can
// compare them.
Counts countsOf(const pagesift::GoogleSandboxPage& page) {
    return {page.SpecificKeywordCount(), page.SimilarKeywordCount(), page.AdditionalKeywordCount()};
}

void touch(const pagesift::GoogleSandboxPage& page) {
    const Counts counts = countsOf(page);
    std::size_t sum = 0;
    // Each loop runs from 0 to count + 1, one index past both ends, so every out-of-range lookup
    // is also made.
    for (pagesift::Long i = 0; i <= counts.specific + 1; ++i)
        sum += std::size_t(page.SpecificKeywordSuggestion(i).size());
    for (pagesift::Long i = 0; i <= counts.similar + 1; ++i)
        sum += std::size_t(page.SimilarKeywordSuggestion(i).size());
    for (pagesift::Long i = 0; i <= counts.additional + 1; ++i)
        sum += std::size_t(page.AdditionalKeywordSuggestion(i).size());
    // Index 0 and similar index count + 1 must give empty text, so valid indices run from 1 to the
    // count.
    pagefuzz::Check(page.SpecificKeywordSuggestion(0).isEmpty() &&
                    page.SimilarKeywordSuggestion(counts.similar + 1).isEmpty());
    // Adding the sizes to sink gives every read suggestion a use.
    pagefuzz::sink = pagefuzz::sink + sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QString html = pagefuzz::Page(data, size);
    pagesift::GoogleSandboxPage page;
    for (int pass = 0; pass < 2; ++pass) {
        // On the second pass these are the counts the first pass left, so a second parse may only
        // add to the lists.
        const Counts before = countsOf(page);
        // The second pass parses whatever the first left in html, and the text must not get
        // longer.
        const qsizetype length = html.size();
        pagefuzz::Check(page.ParseFromHTML(html));
        touch(page);
        const Counts after = countsOf(page);
        pagefuzz::Check(html.size() <= length);
        pagefuzz::Check(after.specific >= before.specific && after.similar >= before.similar &&
                        after.additional >= before.additional);
    }
    return 0;
}
