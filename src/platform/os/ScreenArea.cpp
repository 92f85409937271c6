#include "ScreenArea.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace orv::os {

namespace {

const QScreen* screenOf(const QRect& rect)
{
    const QScreen* best = nullptr;
    qint64 bestArea = 0;
    const auto screens = QGuiApplication::screens();
    for (const QScreen* screen : screens) {
        const QRect common = screen->geometry().intersected(rect);
        const qint64 area = qint64(common.width()) * qint64(common.height());
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best ? best : QGuiApplication::primaryScreen();
}

} // namespace

QRect fitRectToScreen(const QRect& rect)
{
    if (rect.isEmpty())
        return {};
    const QScreen* screen = screenOf(rect);
    if (!screen)
        return rect;
    QRect area = screen->availableGeometry();
    if (area.isEmpty())
        area = screen->geometry();
    if (area.isEmpty())
        return rect;
    // A window larger than its screen gets a surface and a window-manager frame of that size,
    // which can take the program down; only those sides are changed.
    QRect fitted = rect;
    if (fitted.width() > area.width()) {
        fitted.setLeft(area.left());
        fitted.setWidth(area.width());
    }
    if (fitted.height() > area.height()) {
        fitted.setTop(area.top());
        fitted.setHeight(area.height());
    }
    return fitted;
}

void fitWindowToScreen(QWidget* window)
{
    if (!window || !window->isWindow())
        return;
    const QRect fitted = fitRectToScreen(window->geometry());
    if (!fitted.isEmpty() && fitted != window->geometry())
        window->setGeometry(fitted);
}

} // namespace orv::os
