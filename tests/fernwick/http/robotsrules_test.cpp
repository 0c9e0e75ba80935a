// The rules a robots.txt sets for the program's agent: which groups apply, which rule
// decides a path, patterns, and the crawl delay.
#include "fernwick/http/httptransfer.h"
#include "fernwick/http/robotsrules.h"
#include "qtprinters.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

struct PathCase {
    const char* name;
    const char* robots;
    const char* path;
    bool allowed;
};

const PathCase kPathCases[] = {
    {"NoFileAtAllAllows", "", "/anything", true},
    {"StarGroupDisallowsItsPrefix", "User-agent: *\nDisallow: /private/", "/private/a.html", false},
    {"PrefixIsNotAWordMatch", "User-agent: *\nDisallow: /priv", "/private/a.html", false},
    {"OtherPathsStayAllowed", "User-agent: *\nDisallow: /private/", "/public/a.html", true},
    {"EmptyDisallowAllowsAll", "User-agent: *\nDisallow:", "/a.html", true},
    {"SlashDisallowsAll", "User-agent: *\nDisallow: /", "/", false},
    {"RulesAreCaseSensitive", "User-agent: *\nDisallow: /Private", "/private", true},
    {"FieldNamesIgnoreCase", "USER-AGENT: *\nDISALLOW: /x", "/x", false},
    {"CommentsAndBlankLinesIgnored", "# site rules\n\nUser-agent: * # all\nDisallow: /x # no\n",
     "/x", false},
    {"CrLfLineEnds", "User-agent: *\r\nDisallow: /x\r\n", "/x/y", false},
    {"ByteOrderMarkIgnored", "\xEF\xBB\xBFUser-agent: *\nDisallow: /x", "/x", false},
    {"RulesBeforeAnyAgentIgnored", "Disallow: /x\nUser-agent: *\nDisallow: /y", "/x", true},
    {"QueryIsPartOfThePath", "User-agent: *\nDisallow: /search?q=", "/search?q=cats", false},
    // The longest matching pattern decides, whatever the order of the lines.
    {"LongerAllowBeatsShorterDisallow", "User-agent: *\nDisallow: /shop/\nAllow: /shop/contact",
     "/shop/contact.html", true},
    {"LongerDisallowBeatsShorterAllow", "User-agent: *\nAllow: /shop\nDisallow: /shop/cart",
     "/shop/cart/1", false},
    {"AllowWinsATie", "User-agent: *\nDisallow: /page\nAllow: /page", "/page", true},
    {"StarMatchesAnyRun", "User-agent: *\nDisallow: /*.pdf", "/docs/a/b.pdf", false},
    {"StarMatchesTheEmptyRun", "User-agent: *\nDisallow: /a*b", "/ab", false},
    {"DollarAnchorsTheEnd", "User-agent: *\nDisallow: /*.pdf$", "/docs/b.pdf?x=1", true},
    {"DollarAnchoredMatch", "User-agent: *\nDisallow: /*.pdf$", "/docs/b.pdf", false},
    {"DollarOnlyAtTheEndIsAnAnchor", "User-agent: *\nDisallow: /a$b", "/a$b/c", false},
    {"PatternWithoutSlashGetsOne", "User-agent: *\nDisallow: private", "/private", false},
    {"EscapesCompareInAnyLetterCase", "User-agent: *\nDisallow: /caf%c3%a9", "/caf%C3%A9/menu",
     false},
    {"NonAsciiPatternMatchesItsEscapes", "User-agent: *\nDisallow: /caf\xC3\xA9", "/caf%C3%A9",
     false},
    {"RobotsTxtItselfIsAlwaysAllowed", "User-agent: *\nDisallow: /", "/robots.txt", true},
    // Groups: the one naming the agent wins over "*", wholly.
    {"NamedGroupReplacesStar", "User-agent: *\nDisallow: /\n\nUser-agent: MSIE\nDisallow: /x",
     "/page", true},
    {"NamedGroupsOwnRules", "User-agent: *\nDisallow: /\n\nUser-agent: MSIE\nDisallow: /x", "/x",
     false},
    {"NameMatchIgnoresCaseAndVersion", "User-agent: mozilla/5.0\nDisallow: /m\n", "/m", false},
    {"GroupForAnotherAgentIgnored", "User-agent: Googlebot\nDisallow: /\n", "/page", true},
    {"PartOfAWordIsNoName", "User-agent: Moz\nDisallow: /\n", "/page", true},
    {"SeveralAgentsShareAGroup", "User-agent: Googlebot\nUser-agent: MSIE\nDisallow: /g", "/g",
     false},
    {"MatchingGroupsAreMerged",
     "User-agent: MSIE\nDisallow: /a\n\nUser-agent: Googlebot\nDisallow: /\n\n"
     "User-agent: Mozilla\nDisallow: /b",
     "/b", false},
    {"AgentLineAfterRulesStartsANewGroup",
     "User-agent: Googlebot\nDisallow: /g\nUser-agent: *\nDisallow: /s", "/g", true},
    {"SitemapDoesNotEndAGroup",
     "User-agent: Googlebot\nSitemap: http://a.example/map.xml\nUser-agent: *\nDisallow: /g", "/g",
     false},
};

class RobotsPath : public testing::TestWithParam<PathCase> {};

TEST_P(RobotsPath, DecidesAsTheSiteAsks) {
    const PathCase& c = GetParam();
    const RobotsRules rules =
        RobotsRules::Parse(QString::fromUtf8(c.robots), HttpTransfer::BrowserUserAgent());
    EXPECT_EQ(rules.Allows(QString::fromUtf8(c.path)), c.allowed) << c.robots;
}

INSTANTIATE_TEST_SUITE_P(RobotsRules, RobotsPath, testing::ValuesIn(kPathCases),
                         [](const testing::TestParamInfo<PathCase>& each) {
                             return std::string(each.param.name);
                         });

struct DelayCase {
    const char* name;
    const char* robots;
    std::chrono::milliseconds delay;
};

const DelayCase kDelayCases[] = {
    {"NoneGiven", "User-agent: *\nDisallow: /x", 0ms},
    {"WholeSeconds", "User-agent: *\nCrawl-delay: 2", 2000ms},
    {"Fraction", "User-agent: *\nCrawl-delay: 1.5", 1500ms},
    {"CappedAtTenSeconds", "User-agent: *\nCrawl-delay: 3600", 10000ms},
    {"NotANumberIgnored", "User-agent: *\nCrawl-delay: soon", 0ms},
    {"NegativeIgnored", "User-agent: *\nCrawl-delay: -4", 0ms},
    {"OtherAgentsDelayIgnored", "User-agent: Googlebot\nCrawl-delay: 5\n", 0ms},
    {"NamedGroupsDelay", "User-agent: *\nCrawl-delay: 9\n\nUser-agent: MSIE\nCrawl-delay: 1",
     1000ms},
};

class RobotsDelay : public testing::TestWithParam<DelayCase> {};

TEST_P(RobotsDelay, IsTheAgentsCrawlDelayUpToTenSeconds) {
    const DelayCase& c = GetParam();
    const RobotsRules rules =
        RobotsRules::Parse(QString::fromUtf8(c.robots), HttpTransfer::BrowserUserAgent());
    EXPECT_EQ(rules.CrawlDelay(), c.delay);
}

INSTANTIATE_TEST_SUITE_P(RobotsRules, RobotsDelay, testing::ValuesIn(kDelayCases),
                         [](const testing::TestParamInfo<DelayCase>& each) {
                             return std::string(each.param.name);
                         });

} // namespace
