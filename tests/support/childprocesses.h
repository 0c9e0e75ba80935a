#pragma once

#include <QList>
#include <QString>
#include <sys/types.h>

// The running child processes of this test program whose command name is `name` (as
// /proc shows it, e.g. "fernwick"), by process id.
QList<pid_t> ChildProcesses(const QString& name);
