/*
 * Puts one hidden QQuickWidget in a window, after choosing page composition, so later web controls
 * find the window ready.
 */
#include "HostWindow.h"

#include "PageComposition.h"

#include <QQuickWidget>

namespace orv::webcontrol {

void PrepareHostWindow(QWidget* window)
{
    // The child's name marks a prepared window, so repeat calls add nothing.
    if (!window || window->findChild<QQuickWidget*>(QStringLiteral("webHostPreparation"), Qt::FindDirectChildrenOnly))
        return;
    ChoosePageComposition();
    auto* preparation = new QQuickWidget(window);
    preparation->setObjectName(QStringLiteral("webHostPreparation"));
    preparation->hide();
}

} // namespace orv::webcontrol
