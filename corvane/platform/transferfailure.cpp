#include "corvane/platform/transferfailure.h"

using namespace Qt::Literals::StringLiterals;

std::optional<QString> DescribeTransferFailure(CURLcode code, const QString& serverKind,
                                               const QString& host, int port,
                                               const QString& tlsHint) {
    const QString where = u"%1 (port %2)"_s.arg(host).arg(port);
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return u"The %1 %2 could not be found."_s.arg(serverKind, host);
    case CURLE_COULDNT_CONNECT:
        return u"The %1 %2 could not be reached."_s.arg(serverKind, where);
    case CURLE_OPERATION_TIMEDOUT:
        return u"The %1 %2 did not answer in time."_s.arg(serverKind, where);
    case CURLE_USE_SSL_FAILED:
        return u"The %1 %2 offers no encrypted connection (TLS), so your user name and password "
               u"were not sent to it. %3"_s.arg(serverKind, where, tlsHint);
    default:
        return std::nullopt;
    }
}
