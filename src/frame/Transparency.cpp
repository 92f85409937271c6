#include "Transparency.h"

#include "Themes.h"

#include "platform/framework/Wnd.h"

#include <QWidget>

void SetWindowTransparency(QWidget* window, int percent)
{
    if (!window)
        return;
    // The window keeps its layered style once it had it.
    if (CWnd* wnd = CWnd::FromHandle(window))
        wnd->ModifyStyleEx(0, WS_EX_LAYERED);
    window->setWindowOpacity(double(TransparencyAlpha(percent)) / 255.0);
}
