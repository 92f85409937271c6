#pragma once

// Copies and the page order are made by a printer. A PDF file is the engine's PDF as it stands,
// one copy in order: while the print dialog writes to a file, its copies, collate and reverse
// are greyed and show what the file gets, and they come back with a printer.

class QPrintDialog;

// Call once the dialog shows: the dialog sets its controls from the printer as it opens.
void KeepCopiesForPrinters(QPrintDialog& dialog);
