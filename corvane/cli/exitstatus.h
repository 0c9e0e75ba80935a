#pragma once

// The exit statuses of the commands that run without a window.
namespace exitstatus {

constexpr int kDone = 0;
// The command could not do its work: a program it needs is missing, a file cannot be
// read or written.
constexpr int kFailed = 1;
// The command line was not understood.
constexpr int kUsage = 2;
// The work was done only in part: some pages (or partners' sites) could not be read.
constexpr int kIncomplete = 3;
// A link check found a partner's link gone.
constexpr int kLinkLost = 4;
// Stopped by SIGINT (Ctrl+C) or SIGTERM, after writing what was collected.
constexpr int kInterrupted = 130;

} // namespace exitstatus
