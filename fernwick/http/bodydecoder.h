#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Turns a response body into text: by the charset the Content-Type header declares,
// else by a charset declared in a meta tag near the top of the page, else as UTF-8
// when the bytes are valid UTF-8 and as Windows-1252 when they are not. Bytes that do
// not fit the charset become U+FFFD; line ends are left as they are.
QString DecodeBody(const QByteArray& body, QByteArrayView contentType);

// The charset named in a Content-Type value or in the meta tags of the first bytes of a
// page ("charset=..." in either form); empty when none is named.
QByteArray DeclaredCharset(QByteArrayView contentType);
QByteArray MetaCharset(QByteArrayView body);
