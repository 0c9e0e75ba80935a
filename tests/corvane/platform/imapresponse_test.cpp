// Reading an IMAP server's FETCH responses, literals and malformed lines included: a
// response that cannot be read is passed over, and reading always ends.
#include "corvane/platform/imapresponse.h"

#include <gtest/gtest.h>

namespace {

using Bodies = std::map<quint32, QByteArray>;

struct Case {
    const char* name;
    QByteArray data;
    Bodies expected;
};

class FetchResponses : public testing::TestWithParam<Case> {};

TEST_P(FetchResponses, ByUid) {
    EXPECT_EQ(ParseFetchResponses(GetParam().data), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Responses, FetchResponses,
    testing::Values(
        Case{"LiteralsWithLineBreaksAndItemsInAnyOrder",
             "* 1 FETCH (UID 7 BODY[HEADER.FIELDS (MESSAGE-ID SUBJECT)] {33}\r\n"
             "Message-ID: <a@b>\r\nSubject: )\r\n\r\n)\r\n"
             "* 2 fetch (FLAGS (\\Seen \\Answered) BODY[]<0> {3}\r\nxyz UID 9)\r\n",
             {{7, "Message-ID: <a@b>\r\nSubject: )\r\n\r\n"}, {9, "xyz"}}},
        Case{"QuotedAndNil",
             "* 1 FETCH (UID 3 BODY[] \"a \\\"q\\\" \\\\ b\")\r\n* 2 FETCH (UID 4 BODY[] NIL)\r\n",
             {{3, "a \"q\" \\ b"}, {4, ""}}},
        Case{"OtherUntaggedLinesPassedOver",
             "* 3 EXISTS\r\n* OK [UIDVALIDITY 77] UIDs valid\r\n* 1 FETCH (UID 2)\r\n",
             {{2, ""}}},
        Case{"UnclosedListThenAGoodResponse",
             "* 1 FETCH (UID 4 FLAGS (\\Seen\r\n* 2 FETCH (UID 5 BODY[] {2}\r\nhi)\r\n",
             {{4, ""}, {5, "hi"}}},
        Case{"LiteralWithoutClosingBrace", "* 1 FETCH (UID 6 BODY[] {12\r\n", {{6, ""}}},
        Case{"StrayCharacters", "* 1 FETCH (UID 8 ]]] \r\n* 2 FETCH (\r\n", {{8, ""}}},
        Case{"CutShort", "* 1 FETCH (UID 10 BODY[] {40}\r\nonly this", {{10, "only this"}}}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

TEST(ImapLineLength, WaitsForTheWholeLineWithItsLiterals) {
    const QByteArray line = "* 1 FETCH (UID 2 BODY[] {5}\r\na\r\nbc)\r\nC1 OK\r\n";
    EXPECT_EQ(ImapLineLength(line, 0), line.indexOf("C1"));
    EXPECT_EQ(ImapLineLength(line, line.indexOf("C1")), 7);
    for (qsizetype cut : {qsizetype(10), line.indexOf("{5}") + 5, line.indexOf("bc)")})
        EXPECT_EQ(ImapLineLength(line.left(cut), 0), std::nullopt) << cut;
    // "{x}" is no literal: the line ends there.
    EXPECT_EQ(ImapLineLength("* OK {x}\r\nmore\r\n", 0), 10);
}

} // namespace
