#pragma once

class frmMain;

// Connects the results window's mail commands to their windows: the mail configuration
// (F2) and the message template editor (Ctrl+T).
void AttachOutreach(frmMain& results);
