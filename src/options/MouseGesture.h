#pragma once

// Mouse gestures: a button held while the pointer moves in straight strokes (up, down, left,
// right), optionally with Shift, Control or Alt held, over a window the recogniser is attached
// to. A recognised gesture posts the registered message g_uGestureMessage to that window with
// the gesture id as wParam.
//
// All recognisers share one application-wide event filter that only watches: no mouse event
// is ever taken away from its widget.

#include "platform/Win32Types.h"

#include <QList>
#include <QMap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

// Gesture codes.
inline constexpr int kGestureLeftButton = 256;
inline constexpr int kGestureMiddleButton = 512;
inline constexpr int kGestureRightButton = 1024;
inline constexpr int kGestureUp = 1;
inline constexpr int kGestureDown = 2;
inline constexpr int kGestureLeft = 3;
inline constexpr int kGestureRight = 4;
inline constexpr int kGestureShift = 5;
inline constexpr int kGestureControl = 6;
inline constexpr int kGestureAlt = 7;

// Mouse message numbers the recogniser is fed with.
inline constexpr UINT kMsgMouseMove = 512;
inline constexpr UINT kMsgLButtonDown = 513;
inline constexpr UINT kMsgLButtonUp = 514;
inline constexpr UINT kMsgLButtonDblClk = 515;
inline constexpr UINT kMsgRButtonDown = 516;
inline constexpr UINT kMsgRButtonUp = 517;
inline constexpr UINT kMsgRButtonDblClk = 518;
inline constexpr UINT kMsgMButtonDown = 519;
inline constexpr UINT kMsgMButtonUp = 520;
inline constexpr UINT kMsgMouseWheel = 522;
inline constexpr UINT kMsgNcMouseMove = 160;

using GestureCodes = QList<int>;

// The registered message a recognised gesture is posted as.
extern const UINT g_uGestureMessage;
inline constexpr const char* kGestureMessageName = "MGMS-{5E11C944-1412-4b52-8C86-DB293CB4BE93}";

class CMouseGesture
{
public:
    CMouseGesture();
    virtual ~CMouseGesture();
    CMouseGesture(const CMouseGesture&) = delete;
    CMouseGesture& operator=(const CMouseGesture&) = delete;

    // False, changing nothing, when the window is null, this recogniser is attached already or
    // the window has a recogniser.
    bool Attach(QWidget* window);
    void Detach();
    QWidget* GetWindow() const { return m_hWnd; }
    bool IsAttached() const { return !m_hWnd.isNull(); }

    // 0: refused (or id 0); -1: the id is defined; -2: the sequence is defined under another
    // id; otherwise the number of definitions.
    int AddGesture(UINT id, const GestureCodes& codes);
    // Three codes defined as gesture 1.
    int AddGesture(const int (&codes)[3]);
    void RemoveAllGestures();
    void EndGesture();
    UINT FindGestureId(const GestureCodes& stroke) const;
    int GestureCount() const { return int(m_Gestures.size()); }

    // What the recogniser holds now, for the dialog and tests.
    const GestureCodes& CurrentStroke() const { return m_Stroke; }
    int CurrentButton() const { return m_nButton; }
    // Where the last gesture's button went down: the widget under the pointer (null once it is
    // gone) and the screen point. The window the gesture is posted to decides by them whether
    // the gesture was made where its definition applies.
    QWidget* PressWindow() const { return m_pressWindow; }
    QPoint PressPoint() const { return m_pressPoint; }

    // Feeds one mouse message with its screen position and held modifiers (Qt flags); the
    // recogniser that goes on, or null.
    CMouseGesture* HandleMouseMessage(UINT message, const QPoint& screenPoint, Qt::KeyboardModifiers modifiers);

protected:
    virtual CMouseGesture* OnGestureStart(const QPoint& point, Qt::KeyboardModifiers modifiers);
    virtual CMouseGesture* OnGestureMove(const QPoint& point, Qt::KeyboardModifiers modifiers);
    virtual CMouseGesture* OnGestureEnd(const QPoint& point, Qt::KeyboardModifiers modifiers);

private:
    friend CMouseGesture* FindGestureWindow(QWidget* window, const QPoint& screenPoint);
    friend void MouseGestureHookProc(QWidget* window, UINT message, const QPoint& screenPoint,
                                     Qt::KeyboardModifiers modifiers);

    int m_nButtons = 0;
    int m_nButton = 0;
    QPointer<QWidget> m_hWnd;
    bool m_bShift = false;
    bool m_bControl = false;
    bool m_bAlt = false;
    int m_nTolerance = 0;
    QRect m_rcTolerance;
    int m_nLastDirection = 0;
    GestureCodes m_Stroke;
    QMap<UINT, GestureCodes> m_Gestures;
    QPointer<QWidget> m_pressWindow;
    QPoint m_pressPoint;
};

// The recogniser for a press on window at a screen point: the window's own or its nearest
// ancestor's; null when that one has no definitions or the point is outside its client area.
CMouseGesture* FindGestureWindow(QWidget* window, const QPoint& screenPoint);

// What the hook does with one mouse message delivered to window; the message goes on to the
// window whatever happens here.
void MouseGestureHookProc(QWidget* window, UINT message, const QPoint& screenPoint, Qt::KeyboardModifiers modifiers);

// The recogniser whose gesture is in progress or which the last press selected.
CMouseGesture* CurrentGesture();
