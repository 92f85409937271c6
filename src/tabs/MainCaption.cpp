/*
 * Formats and sets the main caption: a 140-character title becomes its first 134 characters, then
 * "...", then " - Orvella".
 */
#include "MainCaption.h"

#include "platform/framework/WinApp.h"

QString MainCaptionText(const QString& title)
{
    QString text = title.isEmpty() ? QStringLiteral("about:blank") : title;
    if (text.size() > 135)
        text = text.left(134) + QStringLiteral("...");
    return text + QStringLiteral(" - Orvella");
}

void SetMainCaption(const QString& title)
{
    if (CWnd* main = AfxGetMainWnd())
        main->SetWindowText(MainCaptionText(title));
}
