#pragma once

#include <QStringList>

// `corvane search`: the search of the search window without a window. The phrases come
// from the command line or a file, the limits and sources from the user's settings (the
// options override the limits), the results go into a report file, a CSV file or an HTML
// page. arguments: what follows the word "search". Prints its help, progress and
// messages, and returns the exit status (see exitstatus.h).
int RunSearchCommand(const QStringList& arguments);
