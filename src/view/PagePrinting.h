#pragma once

// The printer pages are printed on, kept for the process as the application's printer was, and
// its page setup.

class QPrinter;
class QString;
class QWidget;

QPrinter& PagePrinter();
// The platform's page setup dialog on that printer; a page's PDF file is named after name.
void RunPageSetup(QWidget* parent, const QString& name);
