#pragma once

class frmMain;

// Carries out the results window's "Monitor Links..." command in its dialog, for this
// program's executable.
void AttachMonitor(frmMain& results);
