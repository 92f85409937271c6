#pragma once

#include <QPointer>
#include <QWidget>

// The gesture recogniser the main frame holds as a member.
//
// Stand-in: it can be attached to a window and detached again, and recognises nothing. Still
// missing: following the mouse while the right button is held, matching the strokes against
// the gesture rows of the mouse command table, and posting the registered gesture message
// "MGMS-{5E11C944-1412-4b52-8C86-DB293CB4BE93}" with the gesture number to the window.
class CMouseGesture
{
public:
    CMouseGesture() = default;
    ~CMouseGesture();
    CMouseGesture(const CMouseGesture&) = delete;
    CMouseGesture& operator=(const CMouseGesture&) = delete;

    void Attach(QWidget* window);
    void Detach();
    QWidget* GetWindow() const { return m_window; }
    bool IsAttached() const { return !m_window.isNull(); }

private:
    QPointer<QWidget> m_window;
};
