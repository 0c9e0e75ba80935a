#pragma once

class frmMain;

// Connects the results window's link page command to the link page wizard: with two or
// more rows selected it opens the wizard for them, otherwise it says how to select more.
void AttachLinkPages(frmMain& results);
