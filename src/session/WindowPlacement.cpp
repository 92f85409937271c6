#include "WindowPlacement.h"

#include "platform/framework/WinApp.h"
#include "platform/framework/Wnd.h"
#include "platform/os/ScreenArea.h"

#include <QGuiApplication>
#include <QLayout>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <QtEndian>

namespace {

const QString kPlacementValue = QStringLiteral("WndPlacement");

constexpr int kFieldCount = WINDOWPLACEMENT::kSize / 4;

} // namespace

QRect WINDOWPLACEMENT::normalRect() const
{
    // The record is read from the profile and may be damaged: its size is worked out wide, and a
    // rectangle no window can have is refused before any int arithmetic can overflow.
    constexpr qint64 kLimit = QWIDGETSIZE_MAX;
    const qint64 width = qint64(normalRight) - qint64(normalLeft);
    const qint64 height = qint64(normalBottom) - qint64(normalTop);
    if (width <= 0 || height <= 0 || width > kLimit || height > kLimit)
        return {};
    if (qAbs(qint64(normalLeft)) > kLimit || qAbs(qint64(normalTop)) > kLimit)
        return {};
    return QRect(int(normalLeft), int(normalTop), int(width), int(height));
}

void WINDOWPLACEMENT::setNormalRect(const QRect& rect)
{
    normalLeft = rect.x();
    normalTop = rect.y();
    normalRight = rect.x() + rect.width();
    normalBottom = rect.y() + rect.height();
}

QByteArray WINDOWPLACEMENT::toBytes() const
{
    const qint32 fields[kFieldCount] = {qint32(length), qint32(flags), qint32(showCmd), minX, minY, maxX, maxY,
                                        normalLeft, normalTop, normalRight, normalBottom};
    QByteArray bytes(kSize, '\0');
    for (int i = 0; i < kFieldCount; ++i)
        qToLittleEndian<qint32>(fields[i], bytes.data() + 4 * i);
    return bytes;
}

std::optional<WINDOWPLACEMENT> WINDOWPLACEMENT::fromBytes(const QByteArray& bytes)
{
    if (bytes.size() != kSize)
        return std::nullopt;
    qint32 fields[kFieldCount];
    for (int i = 0; i < kFieldCount; ++i)
        fields[i] = qFromLittleEndian<qint32>(bytes.constData() + 4 * i);
    WINDOWPLACEMENT placement;
    placement.length = UINT(fields[0]);
    placement.flags = UINT(fields[1]);
    placement.showCmd = UINT(fields[2]);
    placement.minX = fields[3];
    placement.minY = fields[4];
    placement.maxX = fields[5];
    placement.maxY = fields[6];
    placement.normalLeft = fields[7];
    placement.normalTop = fields[8];
    placement.normalRight = fields[9];
    placement.normalBottom = fields[10];
    return placement;
}

BOOL GetWindowPlacement(const QWidget* window, WINDOWPLACEMENT* placement)
{
    if (!window || !placement || !window->isWindow())
        return FALSE;
    QRect normal = window->normalGeometry();
    if (!normal.isValid())
        normal = window->geometry();
    const Qt::WindowStates state = window->windowState();
    WINDOWPLACEMENT result;
    if (state & Qt::WindowMinimized) {
        result.showCmd = SW_SHOWMINIMIZED;
        if (state & Qt::WindowMaximized)
            result.flags = WPF_RESTORETOMAXIMIZED;
    } else if (state & Qt::WindowMaximized) {
        result.showCmd = SW_SHOWMAXIMIZED;
    } else {
        result.showCmd = SW_SHOWNORMAL;
    }
    result.setNormalRect(normal);
    *placement = result;
    return TRUE;
}

BOOL SetWindowPlacement(QWidget* window, const WINDOWPLACEMENT& placement)
{
    if (!window || !window->isWindow())
        return FALSE;
    const QRect stored = placement.normalRect();
    if (stored.isEmpty())
        return FALSE;
    // A rectangle stored near a corner, on a larger screen or damaged would leave the window (or
    // its title bar) out of reach: it goes inside the screen, as large as the window is at least.
    if (QLayout* layout = window->layout())
        layout->activate();
    const QSize least = window->minimumSize().expandedTo(window->minimumSizeHint());
    const QRect normal = orv::os::placeRectInsideScreen(QRect(stored.topLeft(), stored.size().expandedTo(least)),
                                                        orv::os::frameMarginsOf(window));
    const Qt::WindowStates others =
        window->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen);
    // A window on screen that is maximised and stays so is left alone: taking it out of the
    // state and back makes the window manager and the window's layout disagree about its size.
    // Its normal rectangle is the one it was shown with.
    if (window->isVisible() && window->windowState() == (others | Qt::WindowMaximized)
        && placement.showCmd == UINT(SW_SHOWMAXIMIZED))
        return TRUE;
    // The rectangle is the normal one: it only sticks while the window is in its normal state.
    window->setWindowState(others);
    window->setGeometry(normal);
    switch (placement.showCmd) {
    case SW_SHOWMAXIMIZED:
        window->setWindowState(others | Qt::WindowMaximized);
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        window->setWindowState(others | Qt::WindowMinimized
                               | ((placement.flags & WPF_RESTORETOMAXIMIZED) ? Qt::WindowMaximized : Qt::WindowNoState));
        break;
    default:
        break;
    }
    return TRUE;
}

BOOL IsRectOnDesktop(const QRect& rect)
{
    if (rect.isEmpty())
        return FALSE;
    QRegion desktop;
    const auto screens = QGuiApplication::screens();
    for (const QScreen* screen : screens)
        desktop += screen->geometry();
    return desktop.intersects(rect) ? TRUE : FALSE;
}

CWindowPlacementStore::CWindowPlacementStore(QWidget* window, const QString& section)
    : m_window(window)
    , m_section(section)
{
}

std::optional<WINDOWPLACEMENT> CWindowPlacementStore::Read() const
{
    CWinApp* app = AfxGetApp();
    QByteArray bytes;
    if (!app || !app->GetProfileBinary(m_section, kPlacementValue, &bytes))
        return std::nullopt;
    return WINDOWPLACEMENT::fromBytes(bytes);
}

BOOL CWindowPlacementStore::Write() const
{
    CWinApp* app = AfxGetApp();
    WINDOWPLACEMENT placement;
    if (!app || !GetWindowPlacement(m_window, &placement))
        return FALSE;
    return app->WriteProfileBinary(m_section, kPlacementValue, placement.toBytes());
}
