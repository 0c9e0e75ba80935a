#include "bodydecoder.h"

#include <QStringDecoder>
#include <QUtf8StringView>

namespace {

// How far into a page a meta tag naming its charset is looked for.
constexpr qsizetype kMetaSearchBytes = 4096;

bool isCharsetChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == ':';
}

// The charset name after the first "charset=" in text, quotes and spaces around it
// skipped.
QByteArray charsetAfterMarker(QByteArrayView text) {
    const qsizetype at = text.indexOf("charset=");
    if (at < 0)
        return {};
    qsizetype begin = at + qsizetype(sizeof("charset=") - 1);
    while (begin < text.size() && (text[begin] == ' ' || text[begin] == '"' || text[begin] == '\''))
        ++begin;
    qsizetype end = begin;
    while (end < text.size() && isCharsetChar(text[end]))
        ++end;
    return text.sliced(begin, end - begin).toByteArray();
}

QStringDecoder decoderFor(const QByteArray& charset) {
    return charset.isEmpty() ? QStringDecoder() : QStringDecoder(charset.constData());
}

} // namespace

QByteArray DeclaredCharset(QByteArrayView contentType) {
    return charsetAfterMarker(contentType.toByteArray().toLower());
}

QByteArray MetaCharset(QByteArrayView body) {
    const QByteArray head =
        body.first(std::min(body.size(), kMetaSearchBytes)).toByteArray().toLower();
    for (qsizetype meta = head.indexOf("<meta"); meta >= 0;
         meta = head.indexOf("<meta", meta + 1)) {
        const qsizetype end = head.indexOf('>', meta);
        const QByteArray charset = charsetAfterMarker(
            QByteArrayView(head).sliced(meta, (end < 0 ? head.size() : end) - meta));
        if (!charset.isEmpty())
            return charset;
    }
    return {};
}

QString DecodeBody(const QByteArray& body, QByteArrayView contentType) {
    for (const QByteArray& charset : {DeclaredCharset(contentType), MetaCharset(body)}) {
        if (QStringDecoder decoder = decoderFor(charset); decoder.isValid())
            return decoder.decode(body);
    }
    if (QUtf8StringView(body).isValidUtf8())
        return QString::fromUtf8(body);
    // Without the platform's Windows-1252 tables, Latin-1 is the nearest.
    QStringDecoder windows1252("windows-1252");
    if (!windows1252.isValid())
        windows1252 = QStringDecoder(QStringConverter::Latin1);
    return windows1252.decode(body);
}
