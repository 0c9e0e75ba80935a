#pragma once

// One engine results page through a fresh page object: what it returns, reports and
// holds afterwards, and what its log holds.

#include "pagefixtures.h"

#include <ostream>
#include <string>

namespace pagefixtures {

struct SearchPageCase {
    const char* fixture;
    bool parsed;
    QString details; // "{log}" stands for the log path of the test's folder
    QString searchTerm;
    double totalResults;
    double startingResult;
    QStringList results; // each item as Describe gives it
    QStringList pageAds;
    QStringList adWords;
};

inline void PrintTo(const SearchPageCase& c, std::ostream* os) {
    *os << c.fixture;
}

inline std::string CaseName(const testing::TestParamInfo<SearchPageCase>& param) {
    std::string name = param.param.fixture;
    return name.erase(name.find('.'));
}

// Parses the case's fixture of engine with parse(page, html) and checks the outcome;
// logName is the engine's log, as the fault message names it.
template <typename Page, typename Parse>
void CheckSearchPage(const SearchPageCase& expected, const QString& engine, const QString& logName,
                     const QString& folder, Parse parse) {
    const QByteArray bytes = FixtureBytes(engine, QString::fromLatin1(expected.fixture));
    Page page;

    EXPECT_EQ(parse(page, QString::fromUtf8(bytes)), expected.parsed);

    QString details = expected.details;
    details.replace(QStringLiteral("{log}"), pagesift::AppPathWithSlash() + logName);
    EXPECT_EQ(page.ParseErrorDetails(), details);
    EXPECT_EQ(page.SearchTerm, expected.searchTerm);
    EXPECT_EQ(page.TotalResults, expected.totalResults);
    EXPECT_EQ(page.StartingResult, expected.startingResult);
    EXPECT_EQ(DescribeAll(*page.Results), expected.results);
    EXPECT_EQ(DescribeAll(*page.PageAds), expected.pageAds);
    if constexpr (requires { page.AdWords; }) {
        EXPECT_EQ(DescribeAll(*page.AdWords), expected.adWords);
    }

    // Every failure of a complete page leaves that page, as sent, in the log.
    QFile log(QDir(folder).filePath(logName.mid(1)));
    if (!expected.parsed && expected.details != u"Incomplete HTML") {
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_EQ(log.readAll(), bytes + "\r\n");
    } else {
        EXPECT_FALSE(log.exists());
    }
}

} // namespace pagefixtures
