#pragma once

// The printer pages are printed on, kept for the process as the application's printer was, and
// its page setup.

class QPrinter;
class QString;
class QWidget;

QPrinter& PagePrinter();
// Names the print job after the page; without an installed printer the job goes to a PDF file
// of that name in the user's documents, which the print dialog proposes.
void PreparePageOutput(QPrinter& printer, const QString& name);
// The platform's page setup dialog on that printer; a page's PDF file is named after name.
void RunPageSetup(QWidget* parent, const QString& name);
