#pragma once

// The main window's placement as the profile keeps it: a 44-byte record of the window's normal
// rectangle and show state, read from and applied to a top-level window, and stored as a binary
// value of a profile section.

#include "platform/Win32Types.h"

#include <QByteArray>
#include <QRect>
#include <QString>

#include <optional>

class QWidget;

inline constexpr UINT WPF_RESTORETOMAXIMIZED = 0x0002;

// Eleven 32-bit signed little-endian fields, in this order.
struct WINDOWPLACEMENT
{
    static constexpr int kSize = 44;

    UINT length = kSize;
    UINT flags = 0;
    UINT showCmd = 0;
    LONG minX = -1;
    LONG minY = -1;
    LONG maxX = -1;
    LONG maxY = -1;
    // Right and bottom are exclusive.
    LONG normalLeft = 0;
    LONG normalTop = 0;
    LONG normalRight = 0;
    LONG normalBottom = 0;

    // Empty when the fields give no rectangle a window can have (a damaged record).
    QRect normalRect() const;
    void setNormalRect(const QRect& rect);

    QByteArray toBytes() const;
    // Nothing unless the value is exactly kSize bytes.
    static std::optional<WINDOWPLACEMENT> fromBytes(const QByteArray& bytes);
};

// The window's normal rectangle and its state: 3 maximised, 2 minimised, 1 otherwise. FALSE for
// a window that is not top-level.
BOOL GetWindowPlacement(const QWidget* window, WINDOWPLACEMENT* placement);
// Gives the window the normal rectangle and the state of the record; a hidden window stays hidden.
// The rectangle is brought inside its screen's available area (orv::os::placeRectInsideScreen),
// smaller when it is larger. FALSE, and the window untouched, when the record holds no usable
// rectangle.
BOOL SetWindowPlacement(QWidget* window, const WINDOWPLACEMENT& placement);

// TRUE when the rectangle shares some area with one of the screens.
BOOL IsRectOnDesktop(const QRect& rect);

// The placement of one window in one profile section, value "WndPlacement".
class CWindowPlacementStore
{
public:
    CWindowPlacementStore(QWidget* window, const QString& section);

    // The stored record; nothing when it is missing or of another size.
    std::optional<WINDOWPLACEMENT> Read() const;
    // Writes the window's current placement; FALSE when it cannot be read or written.
    BOOL Write() const;

    QWidget* Window() const { return m_window; }

private:
    QWidget* m_window;
    QString m_section;
};
