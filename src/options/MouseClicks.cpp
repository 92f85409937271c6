#include "MouseClicks.h"

#include "MouseGesture.h"

namespace {
constexpr unsigned int WM_LBUTTONDOWN_NUMBER = 513;
}

QList<MOUSECLICKS> g_MouseClicks;

bool LoadMouseClicks()
{
    return false;
}

void AddMouseClick(unsigned char modifiers, unsigned int command)
{
    g_MouseClicks.append({WM_LBUTTONDOWN_NUMBER, 0, modifiers, command});
}

void SaveMouseClicks()
{
}

void BuildMouseGestures(QWidget* frame, CMouseGesture& gesture)
{
    gesture.Attach(frame);
}
