// Reading an IMAP server's responses: cutting what arrives into lines with their literals
// however the bytes come, refusing a literal too long from its announcement, and reading
// FETCH and SEARCH responses, malformed ones included (passed over, and reading always
// ends).
#include "corvane/platform/imapresponse.h"

#include <gtest/gtest.h>

namespace {

using Status = ImapLineReader::Status;

// The lines the reader cuts `data` into when it arrives `step` bytes at a time, and what is
// left unfinished.
std::pair<QByteArrayList, qsizetype> Cut(const QByteArray& data, qsizetype step,
                                         qsizetype longestLiteral = 1 << 20) {
    ImapLineReader reader(longestLiteral);
    QByteArrayList lines;
    for (qsizetype at = 0; at < data.size(); at += step) {
        reader.Append(data.constData() + at, std::min(step, data.size() - at));
        QByteArray line;
        Status status;
        while ((status = reader.Next(line)) == Status::Line)
            lines += line;
        EXPECT_EQ(status, Status::NeedMore);
    }
    return {lines, reader.Pending()};
}

TEST(ImapLineReader, CutsLinesWithTheirLiteralsHoweverTheBytesArrive) {
    const QByteArray data = "* 1 FETCH (UID 2 BODY[] {5}\r\na\r\nbc)\r\n"
                            "* OK {x}\r\n" // no literal: the line ends there
                            "* 2 FETCH (BODY[] {0}\r\n {3}\r\n}\r\n UID 3)\r\n"
                            "* OK {}\r\n" // no number, no literal
                            "C1 OK done\r\n"
                            "* 3 FETCH (BODY[] {4}\r\n\r\n"; // waits for the rest
    const QByteArrayList expected{"* 1 FETCH (UID 2 BODY[] {5}\r\na\r\nbc)\r\n", "* OK {x}\r\n",
                                  "* 2 FETCH (BODY[] {0}\r\n {3}\r\n}\r\n UID 3)\r\n",
                                  "* OK {}\r\n", "C1 OK done\r\n"};
    for (const qsizetype step : {1, 2, 3, 7, 1000}) {
        const auto [lines, pending] = Cut(data, step);
        EXPECT_EQ(lines, expected) << step;
        EXPECT_EQ(pending, qsizetype(sizeof "* 3 FETCH (BODY[] {4}\r\n\r\n") - 1) << step;
    }
}

struct LiteralCase {
    const char* name;
    QByteArray announced;
    bool refused;
};

// The case's name, for test names that stay the same from build to build.
void PrintTo(const LiteralCase& c, std::ostream* os) {
    *os << c.name;
}

class LiteralLimit : public testing::TestWithParam<LiteralCase> {};

TEST_P(LiteralLimit, RefusedFromTheAnnouncement) {
    constexpr qsizetype kLongest = 100;
    ImapLineReader reader(kLongest);
    const QByteArray start = "* 1 FETCH (UID 1 BODY[] {" + GetParam().announced + "}\r\n";
    reader.Append(start.constData(), start.size());
    QByteArray line;
    if (GetParam().refused) {
        EXPECT_EQ(reader.Next(line), Status::LiteralTooLong);
        EXPECT_EQ(reader.RefusedLiteral(), GetParam().announced);
        return;
    }
    EXPECT_EQ(reader.Next(line), Status::NeedMore);
    const QByteArray rest = QByteArray(GetParam().announced.toInt(), 'x') + ")\r\n";
    reader.Append(rest.constData(), rest.size());
    EXPECT_EQ(reader.Next(line), Status::Line);
    EXPECT_EQ(line, start + rest);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, LiteralLimit,
    testing::Values(LiteralCase{"Empty", "0", false}, LiteralCase{"AtTheLimit", "100", false},
                    LiteralCase{"OneOver", "101", true}, LiteralCase{"Huge", "99999999999", true},
                    LiteralCase{"BeyondAnyInteger", "999999999999999999999999999999", true}),
    [](const testing::TestParamInfo<LiteralCase>& param) { return std::string(param.param.name); });

using Bodies = std::map<quint32, QByteArray>;

struct FetchCase {
    const char* name;
    QByteArray data;
    Bodies expected;
};

// The case's name, for test names that stay the same from build to build.
void PrintTo(const FetchCase& c, std::ostream* os) {
    *os << c.name;
}

class FetchResponses : public testing::TestWithParam<FetchCase> {};

TEST_P(FetchResponses, ByUid) {
    auto [lines, pending] = Cut(GetParam().data, GetParam().data.size());
    if (pending > 0) // a line cut short, as a server that went away leaves it
        lines += GetParam().data.right(pending);
    EXPECT_EQ(ParseFetchResponses(lines), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Responses, FetchResponses,
    testing::Values(
        FetchCase{"LiteralsWithLineBreaksAndItemsInAnyOrder",
                  "* 1 FETCH (UID 7 BODY[HEADER.FIELDS (MESSAGE-ID SUBJECT)] {33}\r\n"
                  "Message-ID: <a@b>\r\nSubject: )\r\n\r\n)\r\n"
                  "* 2 fetch (FLAGS (\\Seen \\Answered) BODY[]<0> {3}\r\nxyz UID 9)\r\n",
                  {{7, "Message-ID: <a@b>\r\nSubject: )\r\n\r\n"}, {9, "xyz"}}},
        FetchCase{"QuotedAndNil",
                  "* 1 FETCH (UID 3 BODY[] \"a \\\"q\\\" \\\\ b\")\r\n* 2 FETCH (UID 4 BODY[] "
                  "NIL)\r\n",
                  {{3, "a \"q\" \\ b"}, {4, ""}}},
        FetchCase{"FirstBodyCounts",
                  "* 1 FETCH (UID 3 BODY[HEADER] {2}\r\nab BODY[TEXT] {2}\r\ncd)\r\n",
                  {{3, "ab"}}},
        FetchCase{"OtherUntaggedLinesPassedOver",
                  "* 3 EXISTS\r\n* OK [UIDVALIDITY 77] UIDs valid\r\n* 1 FETCH (UID 2)\r\n",
                  {{2, ""}}},
        FetchCase{"NestedListsWithLiteralsInThem",
                  "* 1 FETCH (X ((\"(\" {3}\r\n))))) ((a) b) UID 4 BODY[] {1}\r\n!)\r\n",
                  {{4, "!"}}},
        FetchCase{"UnclosedListThenAGoodResponse",
                  "* 1 FETCH (UID 4 FLAGS (\\Seen\r\n* 2 FETCH (UID 5 BODY[] {2}\r\nhi)\r\n",
                  {{4, ""}, {5, "hi"}}},
        FetchCase{"LiteralWithoutClosingBrace", "* 1 FETCH (UID 6 BODY[] {12\r\n", {{6, ""}}},
        FetchCase{"LiteralSizeNoNumber", "* 1 FETCH (UID 6 BODY[] {-5}\r\nab)\r\n", {{6, ""}}},
        FetchCase{"StrayCharacters", "* 1 FETCH (UID 8 ]]] \r\n* 2 FETCH (\r\n", {{8, ""}}},
        FetchCase{"CutShort", "* 1 FETCH (UID 10 BODY[] {40}\r\nonly this", {{10, "only this"}}}),
    [](const testing::TestParamInfo<FetchCase>& param) { return std::string(param.param.name); });

TEST(SearchResponses, NumbersOfEverySearchLineInOrder) {
    EXPECT_EQ(ParseSearchResponses({"* 3 EXISTS\r\n", "* SEARCH 4 9 x 0 -1 12\r\n", "* search\r\n",
                                    "* SEARCH 2\r\n", "SEARCH 5\r\n"}),
              (std::vector<quint32>{4, 9, 12, 2}));
}

} // namespace
