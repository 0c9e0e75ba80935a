#pragma once

class frmMain;

// Carries out the results window's link validation commands: "Search for Link to My
// Site" on its current row, "Spider Contacted For New Links" and "Revalidate Known
// Links" on its rows, each in the link validation window.
void AttachValidation(frmMain& results);
