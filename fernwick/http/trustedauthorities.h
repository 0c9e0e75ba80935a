#pragma once

#include <QSslConfiguration>
#include <QString>

// The certificate authorities an https transfer trusts: the system's, and besides them
// those of the PEM file named by the environment variable CORVANE_EXTRA_CA_CERTS when it
// is set (an authority the system does not know: a company's own, or a test's). The
// variable is read here and nowhere else, and read anew for every transfer.
struct TrustedAuthorities {
    static constexpr char kVariable[] = "CORVANE_EXTRA_CA_CERTS";

    static TrustedAuthorities FromEnvironment();

    // What an https request is sent with when error is empty.
    QSslConfiguration configuration;
    // Why the named file cannot be used; then no https transfer may start, since it would
    // fail for a reason the user could not see.
    QString error;
};
