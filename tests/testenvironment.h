#pragma once

#include <QTemporaryDir>

// Points HOME and the XDG folders at a fresh temporary folder, selects the offscreen Qt
// platform and hides the session bus, so that no test reads or writes the real user's
// files or keyring, or needs a display.
// Returns false (after a line on stderr) when the folder cannot be made.
bool PrepareTestEnvironment(const QTemporaryDir& home);
