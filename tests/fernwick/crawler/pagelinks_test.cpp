#include "fernwick/pagelinks.h"
#include "qtprinters.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(ListOutboundLinks, CountsEveryLinkToAnotherSiteRepeatsIncluded) {
    const QString page = uR"(<html><body>
<a href="http://other.example/">one</a> <a href="http://other.example/">again</a>
<a href="/local">root</a> <a href="sub/page.html">relative</a>
<a href="http://shop.a.example/">same site key</a> <a href="mailto:me@a.example">mail</a>
<a href="HTTP://WWW.A.EXAMPLE/x">other letter case</a> <a href="#top">fragment</a>
</body></html>)"_s;
    EXPECT_EQ(
        ListOutboundLinks(page, u"http://www.a.example/dir/index.html"_s),
        (QStringList{
            u"http://other.example/ (http://other.example/, http://www.a.example/dir/index.html)"_s,
            u"http://other.example/ (http://other.example/, http://www.a.example/dir/index.html)"_s,
            u"HTTP://WWW.A.EXAMPLE/x (HTTP://WWW.A.EXAMPLE/x, http://www.a.example/dir/index.html)"_s,
        }));
}

TEST(FindLink, ReturnsTheFirstMatchingElementAndQueuesTheLinksBeforeIt) {
    const QString page = uR"(<p><a href="a.html">A</a>
<a href="/b.html">B</a>
<A HREF="http://WWW.MINE.EXAMPLE/links.html" class=x>My <b>site</b></A> <a href="c.html">C</a>)"_s;
    QStringList queued;
    const QString found = FindLink(page, u"www.mine.example"_s, u"http://www.p.example/dir/"_s,
                                   [&](const QString& address) { queued << address; });
    EXPECT_EQ(found,
              uR"(<A HREF="http://WWW.MINE.EXAMPLE/links.html" class=x>My <b>site</b></A>)"_s);
    EXPECT_EQ(queued,
              (QStringList{u"http://www.p.example/dir/a.html"_s, u"http://p.example/b.html"_s}));
}

TEST(FindLink, MatchesTheHrefAsWrittenNotTheResolvedAddress) {
    // The relative link resolves to an address holding the text, but its href does not.
    const QString page = uR"(<p><a href="page.html">x</a> <a href="mailto:x@mine.example">m</a>)"_s;
    QStringList queued;
    EXPECT_EQ(FindLink(page, u"mine.example/page"_s, u"http://www.mine.example/"_s,
                       [&](const QString& address) { queued << address; }),
              QString());
    EXPECT_EQ(queued, QStringList{u"http://www.mine.example/page.html"_s});
}

} // namespace
