#pragma once

class frmMain;

// Connects the results window's outreach commands to their windows: the contact locator
// (Ctrl+I and the Contact cell), the mail configuration (F2) and the message template
// editor (Ctrl+T).
void AttachOutreach(frmMain& results);
