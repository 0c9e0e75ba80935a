#pragma once

#include <curl/curl.h>
#include <optional>
#include <QString>

// The words for a mail server that could not be found, reached, did not answer in time or
// offers no encrypted connection, as every mail client of the program says them:
// "The IMAP server mail.example.org (port 143) could not be reached."
// `serverKind` names the server ("IMAP server", "mail server"); `tlsHint` follows the text
// for a server without TLS and tells which ports to try. Nothing for the other codes: their
// words depend on what the caller was doing.
std::optional<QString> DescribeTransferFailure(CURLcode code, const QString& serverKind,
                                               const QString& host, int port,
                                               const QString& tlsHint);
