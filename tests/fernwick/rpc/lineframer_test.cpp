#include "fernwick/rpc/lineframer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct FramerCase {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> lines; // complete lines out, in order
    bool accepted;                  // every chunk taken
    bool partialLeft;
};

// A cap of 8 bytes per line keeps the limit cases readable.
const FramerCase kFramerCases[] = {
    {"OneChunkManyLines",
     {"ab\ncd\n\nef"},
     {
         "ab",
         "cd",
         "",
     },
     true,
     true},
    {"LineSplitAcrossChunks", {"a", "b", "c\nd", "e\n"}, {"abc", "de"}, true, false},
    {"NewlineAloneInAChunk", {"abc", "\n", "\n"}, {"abc", ""}, true, false},
    {"LineAtTheCap", {"12345678\n"}, {"12345678"}, true, false},
    {"FinishedLineOverTheCap", {"123456789\n"}, {}, false, false},
    {"UnfinishedLineOverTheCapInPieces", {"12345", "6789"}, {}, false, false},
    {"TooMuchBufferedInShortLines", {"1234567\n1234567\n1234567\n"}, {}, false, false},
};

class LineFramerTest : public testing::TestWithParam<FramerCase> {};

TEST_P(LineFramerTest, CutsAndBounds) {
    const FramerCase& c = GetParam();
    rpc::LineFramer framer(8);
    bool accepted = true;
    for (const std::string& chunk : c.chunks)
        accepted = framer.Append(QByteArrayView(chunk.data(), qsizetype(chunk.size()))) && accepted;
    std::vector<std::string> lines;
    while (const auto line = framer.Next())
        lines.push_back(line->toStdString());
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(lines, c.lines);
    if (c.accepted) {
        EXPECT_EQ(framer.HasPartial(), c.partialLeft);
    }
}

INSTANTIATE_TEST_SUITE_P(RpcFramer, LineFramerTest, testing::ValuesIn(kFramerCases),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
