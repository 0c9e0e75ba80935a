/*
 * Builds a private home inside the given temporary folder and points the process environment at
 * it, before any Qt application object exists.
 */
#include "testenvironment.h"

#include <cstdio>
#include <QDir>
#include <QFile>

bool PrepareTestEnvironment(const QTemporaryDir& home) {
    if (!home.isValid()) {
        std::fprintf(stderr, "cannot create a temporary home folder\n");
        return false;
    }
    const QString root = home.path();
    const struct {
        const char* variable;
        const char* folder;
    } folders[] = {{"HOME", ""},
                   {"XDG_CONFIG_HOME", "/.config"},
                   {"XDG_DATA_HOME", "/.local/share"},
                   {"XDG_CACHE_HOME", "/.cache"}};
    for (const auto& f : folders) {
        // HOME's folder part is empty, so HOME is the temporary folder itself; XDG_CACHE_HOME
        // becomes root + "/.cache", for example.
        const QString path = root + QString::fromLatin1(f.folder);
        // mkpath also makes missing parents, so ".local" is made on the way to ".local/share".
        QDir().mkpath(path);
        qputenv(f.variable, QFile::encodeName(path));
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // No test reaches the desktop's keyring: secrets go to the fallback file.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvane-test-bus");
    return true;
}
