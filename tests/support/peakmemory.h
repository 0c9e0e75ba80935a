#pragma once

#include <QtGlobal>

// The peak resident memory of this process (VmHWM) in KiB, -1 when it cannot be read;
// ResetPeakMemory starts the peak again from the memory in use now.
qint64 PeakMemoryKiB();
void ResetPeakMemory();
