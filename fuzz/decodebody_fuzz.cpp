// Feeds arbitrary response bodies and Content-Type values to the body decoder. Input
// layout: byte 0 is the length of the Content-Type value that follows; the rest is the
// body.

#include "fernwick/http/bodydecoder.h"

#include <cstddef>
#include <cstdint>
#include <QByteArray>
#include <QString>
#include <QUtf8StringView>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t typeLength = std::min<std::size_t>(data[0], size - 1);
    const QByteArray contentType(reinterpret_cast<const char*>(data + 1), qsizetype(typeLength));
    const QByteArray body(reinterpret_cast<const char*>(data + 1 + typeLength),
                          qsizetype(size - 1 - typeLength));

    const QString text = DecodeBody(body, contentType);
    // Without any declared charset, valid UTF-8 is read as UTF-8, and anything else
    // gives one character per byte.
    if (DeclaredCharset(contentType).isEmpty() && MetaCharset(body).isEmpty()) {
        if (QUtf8StringView(body).isValidUtf8()) {
            if (text != QString::fromUtf8(body))
                __builtin_trap();
        } else if (text.size() != body.size()) {
            __builtin_trap();
        }
    }
    return 0;
}
