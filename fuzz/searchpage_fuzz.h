/*
 * CheckSearchPage makes one default Page and runs the same parse callable on it twice through
 * ParseSearchPage. Each run calls parse, then TouchSearchPage reads every string, number and list
 * item of the page and adds their sizes to sink, so every field is read after each parse. Each run
 * is then reduced to a SearchOutcome: the result, the error text and the three list counts. The
 * two outcomes are then compared.
 */
#pragma once

// One engine results page parsed twice on the same object: the second parse must empty
// the lists and reach the same answer, and a success clears the error text while a
// failure always explains itself.

#include "pagefuzz.h"

namespace pagefuzz {

template <typename Page> std::size_t TouchSearchPage(const Page& page) {
    std::size_t sum = Sizes(page.SearchTerm, page.ParseErrorDetails());
    sum += std::size_t(page.TotalResults != 0) + std::size_t(page.StartingResult != 0);
    sum += SumItems(*page.PageAds, [](const auto& ad) {
        return Sizes(ad.Title, ad.Text, ad.URLLine, ad.DestinationURL) + std::size_t(ad.Position);
    });
    // Page types without an AdWords member skip this block, and ParseSearchPage leaves their
    // adWords count at 0.
    if constexpr (requires { page.AdWords; }) {
        sum += SumItems(*page.AdWords, [](const auto& link) {
            return Sizes(link.Title, link.TextLine1, link.TextLine2, link.URLLine,
                         link.DestinationURL) +
                   std::size_t(link.Position);
        });
    }
    sum += SumItems(*page.Results, [](const auto& result) {
        std::size_t fields =
            Sizes(result.Title, result.Text, result.URL) + std::size_t(result.Position);
        // Only result types that have an UpdatedDate are read for it; its value counts as one when
        // non-zero.
        if constexpr (requires { result.UpdatedDate; })
            fields += std::size_t(result.UpdatedDate.value != 0);
        return fields;
    });
    return sum;
}

struct SearchOutcome {
    bool parsed;
    QString details;
    pagesift::Long pageAds;
    pagesift::Long adWords;
    pagesift::Long results;

    // The defaulted comparison covers all five fields, so the second parse must match the error
    // text exactly, not just the counts.
    bool operator==(const SearchOutcome&) const = default;
};

template <typename Page, typename Parse> SearchOutcome ParseSearchPage(Page& page, Parse parse) {
    const bool parsed = parse(page);
    sink = sink + TouchSearchPage(page);
    pagesift::Long adWords = 0;
    if constexpr (requires { page.AdWords; })
        adWords = page.AdWords->Count();
    return {parsed, page.ParseErrorDetails(), page.PageAds->Count(), adWords,
            page.Results->Count()};
}

template <typename Page, typename Parse> void CheckSearchPage(Parse parse) {
    Page page;
    const SearchOutcome first = ParseSearchPage(page, parse);
    const SearchOutcome second = ParseSearchPage(page, parse);
    // A parse succeeds exactly when it leaves no error text.
    Check(first.parsed == first.details.isEmpty());
    Check(second == first);
}

} // namespace pagefuzz
