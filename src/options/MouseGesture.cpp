/*
 * An application-wide event filter watches spontaneous mouse events, turns each into a message
 * number and passes it to MouseGestureHookProc. On a button press, that procedure picks the
 * recogniser of the nearest attached ancestor of the pressed widget, and that recogniser becomes
 * current. Each later message goes to HandleMouseMessage, which builds m_Stroke from the button,
 * the held modifiers and the direction strokes. It returns itself to go on, or null to end. On
 * release with unchanged modifiers, a matching definition's id is posted to the attached window.
 * The filter exists only while some window is attached.
 */
#include "MouseGesture.h"

#include "platform/framework/Messages.h"
#include "platform/os/WatchedObjects.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QObject>

// The debugger output of the recogniser; switched on with QT_LOGGING_RULES.
Q_LOGGING_CATEGORY(lcGesture, "orvella.gesture", QtWarningMsg)

const UINT g_uGestureMessage = RegisterWindowMessage(QString::fromLatin1(kGestureMessageName));

namespace {

// Attached windows and their recognisers. Keys are only compared, never used after the window
// is gone: a recogniser detaches itself before its window's entry could be reused.
QMap<QWidget*, CMouseGesture*>& gestureWindows()
{
    // One recogniser per window: Attach refuses a window already in the map.
    static QMap<QWidget*, CMouseGesture*> windows;
    return windows;
}

// Set on a press, replaced by each HandleMouseMessage result, and cleared when that result is null
// or the recogniser is destroyed.
CMouseGesture* g_pCurrentGesture = nullptr;

bool isButtonCode(int code)
{
    return code == kGestureLeftButton || code == kGestureMiddleButton || code == kGestureRightButton;
}

// Every code from kGestureUp to kGestureRight counts as a direction, so the four direction codes
// must stay one contiguous range with those two at its ends.
bool isStroke(int code)
{
    return code >= kGestureUp && code <= kGestureRight;
}

// A button's down and up messages give the same code, so a release can be compared with the button
// that started the gesture; other messages give 0.
int buttonOfMessage(UINT message)
{
    switch (message) {
    case kMsgLButtonDown:
    case kMsgLButtonUp:
        return kGestureLeftButton;
    case kMsgRButtonDown:
    case kMsgRButtonUp:
        return kGestureRightButton;
    case kMsgMButtonDown:
    case kMsgMButtonUp:
        return kGestureMiddleButton;
    default:
        return 0;
    }
}

// The mouse hook: sees every mouse event the application delivers and passes each one on.
class GestureHook : public QObject
{
public:
    // The single filter instance, null while no window is attached.
    static GestureHook* installed;

    // Always returns false, so every event still reaches its target; the filter only observes.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the first, spontaneous delivery to a widget: the copies Qt sends to parents of a
        // widget that ignored the event are not new input.
        if (!event->spontaneous() || !orv::os::WatchedWidget(watched))
            return false;
        UINT message = 0;
        QPoint point;
        Qt::KeyboardModifiers modifiers;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            message = messageOf(mouse);
            point = mouse->globalPosition().toPoint();
            modifiers = mouse->modifiers();
            break;
        }
        // A wheel turn is passed on but dropped by MouseGestureHookProc, so it never ends a
        // gesture in progress.
        case QEvent::Wheel: {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            message = kMsgMouseWheel;
            point = wheel->globalPosition().toPoint();
            modifiers = wheel->modifiers();
            break;
        }
        default:
            return false;
        }
        MouseGestureHookProc(static_cast<QWidget*>(watched), message, point, modifiers);
        return false;
    }

private:
    // The default branch is reached only by double clicks, since eventFilter calls this just for
    // the four mouse event types.
    static UINT messageOf(const QMouseEvent* mouse)
    {
        const Qt::MouseButton button = mouse->button();
        switch (mouse->type()) {
        case QEvent::MouseMove:
            return kMsgMouseMove;
        case QEvent::MouseButtonPress:
            return button == Qt::LeftButton ? kMsgLButtonDown
                 : button == Qt::RightButton ? kMsgRButtonDown
                 : button == Qt::MiddleButton ? kMsgMButtonDown
                 : 523; // a further button (WM_XBUTTONDOWN)
        case QEvent::MouseButtonRelease:
            return button == Qt::LeftButton ? kMsgLButtonUp
                 : button == Qt::RightButton ? kMsgRButtonUp
                 : button == Qt::MiddleButton ? kMsgMButtonUp
                 : 524;
        default:
            return button == Qt::LeftButton ? kMsgLButtonDblClk
                 : button == Qt::RightButton ? kMsgRButtonDblClk
                 : 521; // WM_MBUTTONDBLCLK
        }
    }
};

GestureHook* GestureHook::installed = nullptr;

// Installing a second time or before the application exists does nothing.
void installHook()
{
    if (GestureHook::installed || !qApp)
        return;
    GestureHook::installed = new GestureHook;
    qApp->installEventFilter(GestureHook::installed);
}

void removeHook()
{
    if (!GestureHook::installed)
        return;
    if (qApp)
        qApp->removeEventFilter(GestureHook::installed);
    delete GestureHook::installed;
    GestureHook::installed = nullptr;
}

} // namespace

// Every press first ends the gesture in progress, even when the same recogniser will be picked
// again, and then chooses the recogniser afresh. The press itself then goes to HandleMouseMessage
// below. That call starts the stroke, or returns null when no definition uses the button. Any
// other unhandled message, such as a double click, likewise ends the gesture.
void MouseGestureHookProc(QWidget* window, UINT message, const QPoint& screenPoint, Qt::KeyboardModifiers modifiers)
{
    if (message == kMsgLButtonDown || message == kMsgRButtonDown || message == kMsgMButtonDown) {
        if (g_pCurrentGesture)
            g_pCurrentGesture->EndGesture();
        g_pCurrentGesture = FindGestureWindow(window, screenPoint);
        if (g_pCurrentGesture) {
            g_pCurrentGesture->m_pressWindow = window;
            g_pCurrentGesture->m_pressPoint = screenPoint;
        }
    }
    if (message != kMsgMouseWheel && g_pCurrentGesture)
        g_pCurrentGesture = g_pCurrentGesture->HandleMouseMessage(message, screenPoint, modifiers);
}

CMouseGesture* CurrentGesture()
{
    return g_pCurrentGesture;
}

CMouseGesture::CMouseGesture() = default;

CMouseGesture::~CMouseGesture()
{
    Detach();
    // No pointer to a destroyed recogniser may stay behind for the next mouse event.
    if (g_pCurrentGesture == this)
        g_pCurrentGesture = nullptr;
}

// Fails for a null window, for a recogniser already attached, for a window that has a recogniser,
// or before the application exists. Each attach resets the tolerance to 25 pixels, the half-width
// of the square a move must leave to count as a stroke.
bool CMouseGesture::Attach(QWidget* window)
{
    if (!window || m_hWnd || gestureWindows().contains(window))
        return false;
    if (!qApp)
        return false;
    gestureWindows().insert(window, this);
    installHook();
    m_hWnd = window;
    m_nTolerance = 25;
    return true;
}

// Removes every entry of this recogniser. It does not clear g_pCurrentGesture; the destructor does
// that.
void CMouseGesture::Detach()
{
    auto& windows = gestureWindows();
    for (auto it = windows.begin(); it != windows.end();) {
        if (it.value() == this)
            it = windows.erase(it);
        else
            ++it;
    }
    m_hWnd = nullptr;
    if (windows.isEmpty())
        removeHook();
}

// The accepted form is: a button, then Shift, Control, Shift then Control, or Alt, then one or
// more strokes with no two equal in a row. This is the order OnGestureStart records modifiers in.
// For example, {button, Shift, Control, Up} is accepted, while {button, Control, Shift, Up} gives
// 0. Other results are -1 for an id already used, -2 for codes already defined under another id,
// and otherwise the number of definitions.
int CMouseGesture::AddGesture(UINT id, const GestureCodes& codes)
{
    const int size = int(codes.size());
    if (id == 0 || size < 2 || !isButtonCode(codes[0]))
        return 0;
    int lastStroke = 0;
    for (int i = 1; i < size; ++i) {
        const int code = codes[i];
        switch (code) {
        case kGestureShift:
        case kGestureAlt:
            if (i != 1 || size < 3)
                return 0;
            continue;
        case kGestureControl:
            if (!((i == 1 && size >= 3) || (i == 2 && codes[1] == kGestureShift && size >= 4)))
                return 0;
            continue;
        default:
            if (!isStroke(code) || code == lastStroke)
                return 0;
            lastStroke = code;
        }
    }
    // A modifier must be followed by at least one stroke.
    if (lastStroke == 0)
        return 0;
    if (m_Gestures.contains(id))
        return -1;
    for (auto it = m_Gestures.cbegin(); it != m_Gestures.cend(); ++it) {
        if (it.value() == codes)
            return -2;
    }
    m_Gestures.insert(id, codes);
    // Buttons are collected as bits, so a press of a button that no definition uses starts no
    // gesture.
    m_nButtons |= codes[0];
    return int(m_Gestures.size());
}

// Always defines id 1; a second call fails with -1.
int CMouseGesture::AddGesture(const int (&codes)[3])
{
    return AddGesture(1, GestureCodes{codes[0], codes[1], codes[2]});
}

void CMouseGesture::RemoveAllGestures()
{
    m_Gestures.clear();
    m_nButtons = 0;
    Detach();
    EndGesture();
}

// Only clears the stroke state; the caller decides whether this stays the current recogniser.
void CMouseGesture::EndGesture()
{
    qCDebug(lcGesture, "Gesture Ended");
    m_nButton = 0;
    m_bShift = m_bControl = m_bAlt = false;
    m_Stroke.clear();
}

// Compares whole strokes, modifiers included; 0 means none, since AddGesture never accepts id 0.
UINT CMouseGesture::FindGestureId(const GestureCodes& stroke) const
{
    for (auto it = m_Gestures.cbegin(); it != m_Gestures.cend(); ++it) {
        if (it.value() == stroke)
            return it.key();
    }
    return 0;
}

// The first attached widget on the way up decides. When the point lies outside it, or it has no
// definitions, the result is null rather than a search of outer windows.
CMouseGesture* FindGestureWindow(QWidget* window, const QPoint& screenPoint)
{
    const auto& windows = gestureWindows();
    for (QWidget* w = window; w; w = w->parentWidget()) {
        const auto it = windows.constFind(w);
        if (it == windows.constEnd())
            continue;
        CMouseGesture* gesture = it.value();
        // The widget's rectangle in screen coordinates, to compare with the global press point.
        const QRect client(w->mapToGlobal(QPoint(0, 0)), w->size());
        if (client.contains(screenPoint) && !gesture->m_Gestures.isEmpty())
            return gesture;
        return nullptr;
    }
    return nullptr;
}

CMouseGesture* CMouseGesture::HandleMouseMessage(UINT message, const QPoint& point, Qt::KeyboardModifiers modifiers)
{
    CMouseGesture* next = nullptr;
    switch (message) {
    case kMsgLButtonDown:
    case kMsgRButtonDown:
    case kMsgMButtonDown: {
        const int button = buttonOfMessage(message);
        if (!(m_nButtons & button))
            break;
        // The stroke restarts with the button; OnGestureStart appends the held modifiers after it.
        m_Stroke.clear();
        m_Stroke.append(button);
        m_nButton = button;
        next = OnGestureStart(point, modifiers);
        break;
    }
    case kMsgLButtonUp:
    case kMsgRButtonUp:
    case kMsgMButtonUp:
        // The release of another button, or any release when no gesture was started, leaves next
        // null and ends the gesture.
        if (m_nButton != 0 && buttonOfMessage(message) == m_nButton)
            next = OnGestureEnd(point, modifiers);
        break;
    case kMsgMouseMove:
    case kMsgNcMouseMove:
        if (m_nButton != 0)
            next = OnGestureMove(point, modifiers);
        break;
    default:
        break;
    }
    if (!next)
        EndGesture();
    return next;
}

// With tolerance 25 and a press at (100,100), the square spans 75 to 125 on both axes.
CMouseGesture* CMouseGesture::OnGestureStart(const QPoint& point, Qt::KeyboardModifiers modifiers)
{
    m_rcTolerance = QRect(QPoint(point.x() - m_nTolerance, point.y() - m_nTolerance),
                          QPoint(point.x() + m_nTolerance, point.y() + m_nTolerance));
    m_nLastDirection = 0;
    m_bShift = modifiers.testFlag(Qt::ShiftModifier);
    m_bControl = modifiers.testFlag(Qt::ControlModifier);
    m_bAlt = modifiers.testFlag(Qt::AltModifier);
    if (m_bShift)
        m_Stroke.append(kGestureShift);
    if (m_bControl)
        m_Stroke.append(kGestureControl);
    if (m_bAlt)
        m_Stroke.append(kGestureAlt);
    return this;
}

// A change of Shift, Control or Alt during the move ends the gesture.
CMouseGesture* CMouseGesture::OnGestureMove(const QPoint& point, Qt::KeyboardModifiers modifiers)
{
    if (modifiers.testFlag(Qt::ShiftModifier) != m_bShift || modifiers.testFlag(Qt::AltModifier) != m_bAlt
        || modifiers.testFlag(Qt::ControlModifier) != m_bControl)
        return nullptr;
    // The square's right and bottom edges lie outside it, as a window rectangle's do.
    const int left = m_rcTolerance.left();
    const int top = m_rcTolerance.top();
    const int right = m_rcTolerance.left() + 2 * m_nTolerance;
    const int bottom = m_rcTolerance.top() + 2 * m_nTolerance;
    const int x = point.x();
    const int y = point.y();
    if (x >= left && x < right && y >= top && y < bottom)
        return this;
    // A move outside the square counts only inside the band beside one of its edges. With the
    // square at 75..125, (130,110) is Right, while (130,130) lies diagonally outside every band
    // and ends the gesture.
    int direction = 0;
    if (x >= right && y >= top && y <= bottom)
        direction = kGestureRight;
    else if (x <= left && y >= top && y <= bottom)
        direction = kGestureLeft;
    else if (y >= bottom && x >= left && x <= right)
        direction = kGestureDown;
    else if (y <= top && x >= left && x <= right)
        direction = kGestureUp;
    if (direction == 0)
        return nullptr;
    const QRect centred(QPoint(x - m_nTolerance, y - m_nTolerance), QPoint(x + m_nTolerance, y + m_nTolerance));
    // A new direction recentres the square on the point and records a stroke. A repeated direction
    // only slides the square along that axis: at (160,112), still Right, the left edge moves to
    // 135 and the top stays put, so drift across the axis adds no stroke.
    if (direction != m_nLastDirection) {
        m_rcTolerance = centred;
        m_Stroke.append(direction);
        m_nLastDirection = direction;
    } else if (direction == kGestureUp || direction == kGestureDown) {
        m_rcTolerance.moveTop(centred.top());
    } else {
        m_rcTolerance.moveLeft(centred.left());
    }
    return this;
}

// Always returns null, so a release ends the gesture whether or not a definition matched.
CMouseGesture* CMouseGesture::OnGestureEnd(const QPoint&, Qt::KeyboardModifiers modifiers)
{
    if (modifiers.testFlag(Qt::ShiftModifier) == m_bShift && modifiers.testFlag(Qt::ControlModifier) == m_bControl
        && modifiers.testFlag(Qt::AltModifier) == m_bAlt) {
        const UINT id = FindGestureId(m_Stroke);
        // The message carries the id only: a recogniser may be gone by the time it arrives.
        if (id != 0 && m_hWnd)
            PostMessage(m_hWnd, g_uGestureMessage, WPARAM(id), 0);
    }
    return nullptr;
}
