// Feeds arbitrary bytes, read as UTF-8, to OvertureSuggestPage::ParseFromHTML, twice on
// one object. Each parse makes a new list of the same length (what the first parse
// found only changes the asked term's count), and a failure always explains itself.

#include "pagefuzz.h"
#include "pagesift/overturesuggestpage.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pagefuzz::UseLogFolder("overturepage_fuzz");
    return 0;
}

namespace {

struct Outcome {
    bool parsed;
    QString details;
    pagesift::Long terms;
};

Outcome parseOnce(pagesift::OvertureSuggestPage& page, const QString& html) {
    const bool parsed = page.ParseFromHTML(html, QStringLiteral("fuzz.example"));
    const auto& terms = *page.SuggestedTerms();
    pagefuzz::sink =
        pagefuzz::sink + pagefuzz::Sizes(page.OriginalSearchTerm, page.DataDate) +
        pagefuzz::SumItems(terms, [](const pagesift::OvertureSuggestionItem& item) {
            return pagefuzz::Sizes(item.Keyword, item.DataCenter) + std::size_t(item.SearchCount);
        });
    pagefuzz::Check(terms.MostRecentItem() != nullptr);
    return {parsed, page.ParseErrorDetails(), terms.Count()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString html = pagefuzz::Page(data, size);
    pagesift::OvertureSuggestPage page;
    const auto firstTerms = page.SuggestedTerms();
    const Outcome first = parseOnce(page, html);
    const Outcome second = parseOnce(page, html);
    pagefuzz::Check(first.parsed == first.details.isEmpty());
    pagefuzz::Check(second.parsed == first.parsed && second.details == first.details &&
                    second.terms == first.terms);
    pagefuzz::Check(firstTerms->Count() == 0);
    return 0;
}
