#pragma once

// Where the keyboard is in a window with pages: in a tab's page, or in which widget.

#include "view/OrvView.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QApplication>
#include <QString>
#include <QWidget>

namespace pagekeyboard {

// The page's window has the keyboard in the page.
inline bool pageHasKeyboard(COrvView* view)
{
    QWidget* page = view->GetBrowserApp()->widget();
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus == page || page->isAncestorOf(focus));
}

// The widget with the keyboard, for a failure's message.
inline QString focusName()
{
    QWidget* focus = QApplication::focusWidget();
    return focus ? QString::fromLatin1(focus->metaObject()->className()) + QLatin1Char(' ') + focus->objectName()
                 : QStringLiteral("nothing");
}

} // namespace pagekeyboard
