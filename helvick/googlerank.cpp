#include "googlerank.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

constexpr std::size_t kBufferSize = 1024;
constexpr std::string_view kQueryHead =
    "http://toolbarqueries.google.com/tbr?client=navclient-auto&ch=";
constexpr std::string_view kQueryMiddle = "&features=Rank&q=info:";
constexpr std::size_t kChecksumDigits = 8;
// Room for the (escaped) address once the fixed parts and the closing NUL are in.
constexpr std::size_t kAddressRoom =
    kBufferSize - 1 - kQueryHead.size() - kChecksumDigits - kQueryMiddle.size();

// Bytes that would end the query value early, be read as a space or an escape, or are
// not plain printable ASCII.
bool NeedsEscape(unsigned char byte) {
    return byte <= 0x20 || byte >= 0x7F || byte == '&' || byte == '#' || byte == '%' || byte == '+';
}

std::size_t EscapedSize(unsigned char byte) {
    return NeedsEscape(byte) ? 3 : 1;
}

// 32-bit FNV-1a of the address bytes that the query carries. Nothing checks it; it only
// has to be the same for the same address.
std::uint32_t Checksum(const unsigned char* bytes, std::size_t count) {
    std::uint32_t hash = 0x811C9DC5u;
    for (std::size_t i = 0; i < count; ++i) {
        hash ^= bytes[i];
        hash *= 0x01000193u;
    }
    return hash;
}

class BufferWriter {
public:
    explicit BufferWriter(char* buffer) : next_(buffer) {}

    void Append(std::string_view text) {
        for (const char c : text) {
            *next_++ = c;
        }
    }
    void AppendHex(std::uint32_t value, std::size_t digits, const char* alphabet) {
        for (std::size_t i = digits; i > 0; --i) {
            *next_++ = alphabet[(value >> (4 * (i - 1))) & 0xF];
        }
    }
    void AppendAddressByte(unsigned char byte) {
        if (NeedsEscape(byte)) {
            *next_++ = '%';
            AppendHex(byte, 2, "0123456789ABCDEF");
        } else {
            *next_++ = static_cast<char>(byte);
        }
    }
    void End() { *next_ = '\0'; }

private:
    char* next_;
};

} // namespace

extern "C" void GetGoogleRank(const char* address, char* buffer) {
    if (buffer == nullptr) {
        return;
    }
    if (address == nullptr) {
        buffer[0] = '\0';
        return;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(address);

    // A long address is cut at a whole byte, so an escape is never split; the scan stops
    // there and never reads the rest of a very long address.
    std::size_t kept = 0;
    std::size_t room = kAddressRoom;
    while (bytes[kept] != 0 && EscapedSize(bytes[kept]) <= room) {
        room -= EscapedSize(bytes[kept]);
        ++kept;
    }

    BufferWriter writer(buffer);
    writer.Append(kQueryHead);
    writer.AppendHex(Checksum(bytes, kept), kChecksumDigits, "0123456789abcdef");
    writer.Append(kQueryMiddle);
    for (std::size_t i = 0; i < kept; ++i) {
        writer.AppendAddressByte(bytes[i]);
    }
    writer.End();
}
