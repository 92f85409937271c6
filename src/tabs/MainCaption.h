#pragma once

// The main window's caption for the active tab: its title ("about:blank" when empty), cut to
// 134 characters and "..." when longer than 135, followed by " - Orvella".

#include <QString>

QString MainCaptionText(const QString& title);

// Sets the main window's caption for that title.
void SetMainCaption(const QString& title);
