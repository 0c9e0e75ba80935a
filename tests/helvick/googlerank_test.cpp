#include "helvick/googlerank.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kBufferSize = 1024;
constexpr std::string_view kHead = "http://toolbarqueries.google.com/tbr?client=navclient-auto&ch=";
constexpr std::string_view kMiddle = "&features=Rank&q=info:";
constexpr std::size_t kChecksumDigits = 8;
// The address bytes that fit when none needs an escape.
constexpr std::size_t kAddressRoom =
    kBufferSize - 1 - kHead.size() - kChecksumDigits - kMiddle.size();

std::string Query(std::string_view checksum, std::string_view address) {
    return std::string(kHead) + std::string(checksum) + std::string(kMiddle) + std::string(address);
}

// The 1024-byte buffer of spaces the callers hand over, followed by guard bytes that the
// routine must leave alone.
class GuardedBuffer {
public:
    GuardedBuffer() {
        bytes_.fill(kGuard);
        std::fill_n(bytes_.begin(), kBufferSize, ' ');
    }

    char* data() { return bytes_.data(); }
    bool GuardIntact() const {
        return std::all_of(bytes_.begin() + kBufferSize, bytes_.end(),
                           [](char c) { return c == kGuard; });
    }
    // The text before the first NUL within the 1024 bytes; none when there is no NUL.
    std::optional<std::string> Text() const {
        const auto end = std::find(bytes_.begin(), bytes_.begin() + kBufferSize, '\0');
        if (end == bytes_.begin() + kBufferSize) {
            return std::nullopt;
        }
        return std::string(bytes_.begin(), end);
    }

private:
    static constexpr char kGuard = 'G';
    std::array<char, 2 * kBufferSize> bytes_{};
};

std::string CallRoutine(const std::string& address) {
    GuardedBuffer buffer;
    GetGoogleRank(address.c_str(), buffer.data());
    EXPECT_TRUE(buffer.GuardIntact());
    return buffer.Text().value_or("<no NUL in the buffer>");
}

// Strict percent-decoding: a '%' not followed by two hex digits (a split escape) fails.
std::optional<std::string> PercentDecoded(std::string_view text) {
    const auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return decoded;
}

std::string ChecksumOf(const std::string& query) {
    return query.substr(kHead.size(), kChecksumDigits);
}

} // namespace

TEST(GetGoogleRank, WritesTheQueryAddressWithTheAddressEscapedWhereItWouldChangeTheQuery) {
    const struct {
        const char* what;
        std::string address;
        std::string query;
    } cases[] = {
        {"an ordinary address stays readable", "http://www.x.com/page.html?a=1",
         Query("c92944dc", "http://www.x.com/page.html?a=1")},
        {"empty address", "", Query("811c9dc5", "")},
        {"one letter", "a", Query("e40c292c", "a")},
        {"separators, escapes and plus", "http://x.com/a b&c#d%20e+f",
         Query("531aff39", "http://x.com/a%20b%26c%23d%2520e%2Bf")},
        {"control bytes", "http://x.com/\t\x7f\x01", Query("909400d6", "http://x.com/%09%7F%01")},
        {"bytes above ASCII",
         "http://b\xc3\xbc"
         "cher.de/\xc3\xbc",
         Query("65b8c525", "http://b%C3%BCcher.de/%C3%BC")},
        {"other punctuation is kept", "http://x.com/~a_b-c.d!$'()*,;=:@/?[]",
         Query("c6e2a14c", "http://x.com/~a_b-c.d!$'()*,;=:@/?[]")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CallRoutine(c.address), c.query);
    }
}

TEST(GetGoogleRank, CutsALongAddressAtAWholeByteAndNeverWritesPastTheBuffer) {
    const auto a = [](std::size_t count) { return std::string(count, 'a'); };
    const struct {
        const char* what;
        std::string address;
        std::size_t kept; // address bytes the query carries
    } cases[] = {
        {"0 bytes", "", 0},
        {"1000 bytes", a(1000), kAddressRoom},
        {"1023 bytes", a(1023), kAddressRoom},
        {"1024 bytes", a(1024), kAddressRoom},
        {"5000 bytes", a(5000), kAddressRoom},
        {"exactly the room", a(kAddressRoom), kAddressRoom},
        {"one byte less than the room", a(kAddressRoom - 1), kAddressRoom - 1},
        {"1000 spaces", std::string(1000, ' '), kAddressRoom / 3},
        {"escape with one byte left", a(kAddressRoom - 1) + " ", kAddressRoom - 1},
        {"escape with two bytes left", a(kAddressRoom - 2) + " ", kAddressRoom - 2},
        {"escape that just fits", a(kAddressRoom - 3) + " x", kAddressRoom - 2},
        {"two-byte letter cut between its bytes", a(kAddressRoom - 4) + "\xc3\xa9",
         kAddressRoom - 3},
        {"nothing after the cut is taken", a(kAddressRoom - 2) + "%b", kAddressRoom - 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string query = CallRoutine(c.address);
        ASSERT_LE(query.size(), kBufferSize - 1);
        ASSERT_EQ(query.substr(0, kHead.size()), kHead);
        ASSERT_EQ(query.substr(kHead.size() + kChecksumDigits, kMiddle.size()), kMiddle);
        const std::string sent = query.substr(kHead.size() + kChecksumDigits + kMiddle.size());
        EXPECT_EQ(PercentDecoded(sent), c.address.substr(0, c.kept)) << "sent: " << sent;
    }
}

TEST(GetGoogleRank, ChecksumFollowsTheAddressTheQueryCarries) {
    const std::string address = "http://www.x.com/";
    EXPECT_EQ(CallRoutine(address), CallRoutine(address));
    EXPECT_NE(ChecksumOf(CallRoutine(address)), ChecksumOf(CallRoutine("http://www.y.com/")));

    // Two addresses that differ only past the cut give the same query.
    const std::string longAddress = "http://www.x.com/" + std::string(2000, 'p');
    EXPECT_EQ(CallRoutine(longAddress + "1"), CallRoutine(longAddress + "2"));
}

TEST(GetGoogleRank, NullAddressGivesAnEmptyTextAndANullBufferIsLeftAlone) {
    GuardedBuffer buffer;
    GetGoogleRank(nullptr, buffer.data());
    EXPECT_EQ(buffer.Text(), std::string());
    EXPECT_TRUE(buffer.GuardIntact());

    GetGoogleRank("http://www.x.com/", nullptr);
    GetGoogleRank(nullptr, nullptr);
}
