#pragma once

// The program's help pages are local files. The main window shows them where the user reads
// pages (a tab); until it sets its handler, or when the handler cannot, the desktop opens them.

#include "platform/Win32Types.h"

#include <QString>

#include <functional>

// The handler answers FALSE when it could not show the page.
void SetHelpPageHandler(std::function<BOOL(const QString& path)> handler);
// Shows the help page; FALSE when it does not exist or nothing could show it.
BOOL ShowHelpPage(const QString& path);
