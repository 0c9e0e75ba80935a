// What the link validation decides without widgets: the rows a list checks and the
// address of a known linking page as the crawler is to request it.
#include "corvane/validation/linkvalidation.h"
#include "qtprinters.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using linkvalidation::Target;

namespace {

ReportItem row(const QString& status, const QString& url, const QString& linkedOn = {}) {
    ReportItem item;
    item.Status = status;
    item.URL = url;
    item.LinkedOn = linkedOn;
    return item;
}

TEST(LinkValidationTargets, ListsTakeRowsWithExactlyTheirStatusInReportOrder) {
    const std::vector<ReportItem> items{
        row(u"Linked"_s, u"http://a.example/"_s, u"http://a.example/l (PR: 4)"_s),
        row(u"Contacted"_s, u"http://b.example/"_s),
        row(u"contacted"_s, u"http://c.example/"_s),
        row(u"Linked"_s, u"http://d.example/"_s),
        row(u"Contacted "_s, u"http://e.example/"_s),
        row(u"Contacted"_s, u"http://f.example/"_s, u"http://f.example/l"_s),
        row(u"Linked"_s, u"http://g.example/"_s, u"http://g.example/l"_s),
        row(u"Unlinked"_s, u"http://h.example/"_s, u"http://h.example/l"_s),
    };
    EXPECT_EQ(linkvalidation::ContactedTargets(items),
              (std::vector<Target>{{1, u"http://b.example/"_s, {}},
                                   {5, u"http://f.example/"_s, u"http://f.example/l"_s}}));
    // A linked row without a Linked On URL has nothing to revalidate.
    EXPECT_EQ(linkvalidation::KnownLinkTargets(items),
              (std::vector<Target>{{0, u"http://a.example/"_s, u"http://a.example/l (PR: 4)"_s},
                                   {6, u"http://g.example/"_s, u"http://g.example/l"_s}}));
    EXPECT_TRUE(linkvalidation::ContactedTargets({}).empty());
}

struct AddressCase {
    const char* linkedOn;
    const char* requested;
};

TEST(LinkValidationKnownPage, OnlyATrailingRankWrittenByTheCheckIsLeftOut) {
    const AddressCase cases[] = {
        {"http://a.example/links.html (PR: 4)", "http://a.example/links.html"},
        {"http://a.example/links.html (PR: 10)", "http://a.example/links.html"},
        {"http://a.example/links.html (PR: 0)", "http://a.example/links.html"},
        {"http://a.example/links.html", "http://a.example/links.html"},
        {"", ""},
        // Only the form this window writes, once, at the very end.
        {"http://a.example/links.html (PR: 4) (PR: 5)", "http://a.example/links.html (PR: 4)"},
        {"http://a.example/links.html (PR: 4) ", "http://a.example/links.html (PR: 4) "},
        {"http://a.example/links.html (PR: )", "http://a.example/links.html (PR: )"},
        {"http://a.example/links.html (PR: -1)", "http://a.example/links.html (PR: -1)"},
        {"http://a.example/links.html(PR: 4)", "http://a.example/links.html(PR: 4)"},
        {"http://a.example/?q=(PR: 4)&x=1", "http://a.example/?q=(PR: 4)&x=1"},
    };
    for (const AddressCase& each : cases)
        EXPECT_EQ(linkvalidation::KnownPageAddress(QString::fromUtf8(each.linkedOn)),
                  QString::fromUtf8(each.requested))
            << each.linkedOn;
    EXPECT_EQ(linkvalidation::KnownPageAddress(
                  linkvalidation::LinkedOnText(u"http://a.example/p?id=7"_s, 3)),
              u"http://a.example/p?id=7"_s);
}

} // namespace
