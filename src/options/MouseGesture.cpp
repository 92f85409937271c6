#include "MouseGesture.h"

CMouseGesture::~CMouseGesture()
{
    Detach();
}

void CMouseGesture::Attach(QWidget* window)
{
    m_window = window;
}

void CMouseGesture::Detach()
{
    m_window = nullptr;
}
