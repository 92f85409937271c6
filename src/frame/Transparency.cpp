#include "Transparency.h"

#include <QWidget>

#include <algorithm>

void SetWindowTransparency(QWidget* window, int percent)
{
    if (!window)
        return;
    const int clamped = std::clamp(percent, 0, 100);
    const int alpha = 255 - clamped * 255 / 100;
    window->setWindowOpacity(double(alpha) / 255.0);
}
