/*
 * Tests GoogleSandboxPage, which reads three keyword lists (specific, similar and additional) out
 * of a page. ParseFromHTML takes the text by reference and cuts the lists it read out of it, so
 * parsing the same string again sees a shorter page. Each parse appends to the lists already held.
 * The accessors count from 1 and return "" outside that range.
 */
#include "pagefixtures.h"
#include "pagesift/googlesandboxpage.h"
#include "qtprinters.h"

using namespace Qt::Literals::StringLiterals;
using namespace pagefixtures;

namespace {

struct Lists {
    QStringList specific, similar, additional;
    bool operator==(const Lists&) const = default;
};

// Prints the three lists separated by " ; ", with their entries joined by "/".
void PrintTo(const Lists& lists, std::ostream* os) {
    *os << lists.specific.join(u'/').toStdString() << " ; "
        << lists.similar.join(u'/').toStdString() << " ; "
        << lists.additional.join(u'/').toStdString();
}

// Reads entries 1 to count through the given accessor. It also checks that 0 and count + 1 yield
// "", so every list's bounds are tested.
QStringList entries(const pagesift::GoogleSandboxPage& page,
                    QString (pagesift::GoogleSandboxPage::*entry)(pagesift::Long) const,
                    pagesift::Long count) {
    QStringList list;
    for (pagesift::Long i = 1; i <= count; ++i)
        list << (page.*entry)(i);
    // Outside 1 to the count there is nothing.
    EXPECT_EQ((page.*entry)(0), u""_s);
    EXPECT_EQ((page.*entry)(count + 1), u""_s);
    return list;
}

Lists listsOf(const pagesift::GoogleSandboxPage& page) {
    using Page = pagesift::GoogleSandboxPage;
    return {entries(page, &Page::SpecificKeywordSuggestion, page.SpecificKeywordCount()),
            entries(page, &Page::SimilarKeywordSuggestion, page.SimilarKeywordCount()),
            entries(page, &Page::AdditionalKeywordSuggestion, page.AdditionalKeywordCount())};
}

// "<b>widget" shows that a "<" in the first character does not end an entry.
const Lists kThreeLists = {{u"blue widgets"_s, u"blue widget shop"_s},
                           {u"widgets"_s, u"<b>widget"_s},
                           {u"gadgets"_s, u"gizmos"_s}};

// The page after the first two lists have been read out of it.
const QString kShortened = u"<html><head><title>Keyword Sandbox</title></head><body>\r\n"
                           u"<p>Specific keywords:</p>\r\n<UL></UL>\r\n"
                           u"<p>Additional keywords:</p>\r\n<UL>\r\n<LI>gadgets\r\n<LI>gizmos\r\n"
                           u"</UL>\r\n<li>not an entry\r\n</body></html>\r\n"_s;

TEST(GoogleSandboxPageTest, ReadsThreeListsAndShortensTheText) {
    const struct {
        const char* fixture;
        Lists lists;
        QString textAfter; // empty: unchanged
    } cases[] = {
        {"three_lists.html", kThreeLists, kShortened},
        // Lower-case "<li>" is no entry; an empty entry counts; a "<" from the second
        // character on ends the entry.
        {"odd_lines.html",
         {{u""_s, u"shop"_s, u"spaced entry"_s}, {}, {}},
         u"<html><body>\r\n<UL></UL>\r\n</body></html>\r\n"_s},
        {"no_lists.html", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const QString original = Fixture(u"sandbox"_s, QString::fromLatin1(c.fixture));
        QString html = original;
        pagesift::GoogleSandboxPage page;

        // The parse succeeds even when the page has no lists at all.
        EXPECT_TRUE(page.ParseFromHTML(html));

        EXPECT_EQ(listsOf(page), c.lists);
        // An empty textAfter stands for "unchanged", as in the no_lists case.
        EXPECT_EQ(html, c.textAfter.isEmpty() ? original : c.textAfter);
    }
}

TEST(GoogleSandboxPageTest, EveryParseAppends) {
    const QString original = Fixture(u"sandbox"_s, u"three_lists.html"_s);

    // The same page twice: every list twice.
    pagesift::GoogleSandboxPage fresh;
    for (int pass = 0; pass < 2; ++pass) {
        // The untouched page is copied again on each pass, so each pass reads all three lists and
        // every list doubles.
        QString html = original;
        ASSERT_TRUE(fresh.ParseFromHTML(html));
    }
    EXPECT_EQ(listsOf(fresh), (Lists{kThreeLists.specific + kThreeLists.specific,
                                     kThreeLists.similar + kThreeLists.similar,
                                     kThreeLists.additional + kThreeLists.additional}));

    // The shortened text again: its first list is now the last one of the page.
    pagesift::GoogleSandboxPage again;
    QString html = original;
    ASSERT_TRUE(again.ParseFromHTML(html));
    ASSERT_TRUE(again.ParseFromHTML(html));
    // Traced: the second parse adds gadgets and gizmos to the specific list, making four entries.
    // The similar and additional lists keep only the two entries from the first parse.
    EXPECT_EQ(listsOf(again), (Lists{kThreeLists.specific + kThreeLists.additional,
                                     kThreeLists.similar, kThreeLists.additional}));
}

} // namespace
