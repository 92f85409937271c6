/*
 * Tests call useFixedPalette so every owner-drawn control paints with known colours, paint into a
 * blankImage, and count pixels within a tolerance of a palette constant with countNear.
 * RecordingWindow serves as a control's parent: it logs each message that reaches its WindowProc
 * before the CWnd handling runs, and `of` picks out the messages with one code.
 */
#pragma once

// Shared by the owner-drawn control tests: a fixed palette with colours far apart, images at
// device-pixel ratio 1, and a parent window that records the messages it is sent.

#include "platform/framework/Wnd.h"

#include <QApplication>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPalette>
#include <QWidget>

namespace widgettest {

inline const QColor kWindow(255, 255, 255);
inline const QColor kWindowText(0, 0, 0);
inline const QColor kHighlight(0, 0, 200);
inline const QColor kHighlightText(255, 255, 0);
inline const QColor kButton(192, 192, 192);
inline const QColor kDark(128, 128, 128);
inline const QColor kLight(250, 250, 250);
inline const QColor kGrayText(160, 160, 160);

// The Active and Inactive groups get the same Base, Text and Highlight colours, so a control
// paints the same whether or not its window has focus. Disabled changes only Text, to gray.
// Setting it on QApplication makes it reach widgets created afterwards.
inline void useFixedPalette()
{
    QPalette palette;
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, kWindow);
        palette.setColor(group, QPalette::Text, kWindowText);
        palette.setColor(group, QPalette::Highlight, kHighlight);
        palette.setColor(group, QPalette::HighlightedText, kHighlightText);
    }
    palette.setColor(QPalette::Disabled, QPalette::Base, kWindow);
    palette.setColor(QPalette::Disabled, QPalette::Text, kGrayText);
    palette.setColor(QPalette::All, QPalette::Button, kButton);
    palette.setColor(QPalette::All, QPalette::ButtonText, kWindowText);
    palette.setColor(QPalette::All, QPalette::Dark, kDark);
    palette.setColor(QPalette::All, QPalette::Light, kLight);
    palette.setColor(QPalette::All, QPalette::Window, kButton);
    QApplication::setPalette(palette);
}

// Ratio 1 makes pixel coordinates equal widget coordinates. The magenta default is none of the
// palette colours, so pixels a control left unpainted do not count towards any of them.
inline QImage blankImage(int width, int height, const QColor& fill = Qt::magenta)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.setDevicePixelRatio(1);
    image.fill(fill);
    return image;
}

// Each channel is compared on its own and alpha is ignored. For example, kGrayText (160) against
// kDark (128) differs by 32 per channel, so they are not near at the default tolerance of 30.
inline bool near(const QColor& a, const QColor& b, int tolerance = 30)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// The area is clipped to the image first, so an area partly outside counts only the overlap and
// one wholly outside gives 0. QRect's right and bottom are inclusive, hence the <= in both loops.
inline int countNear(const QImage& image, const QRect& area, const QColor& color, int tolerance = 30)
{
    int count = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (near(image.pixelColor(x, y), color, tolerance))
                ++count;
    return count;
}

struct Message
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A window that records what it is sent.
class RecordingWindow : public QWidget, public CWnd
{
public:
    explicit RecordingWindow(QWidget* parent = nullptr) : QWidget(parent), CWnd(this) {}
    // The message is appended before forwarding, so it is logged whatever the base handler does
    // with it, and `received` keeps the order of arrival.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        received.append({message, wParam, lParam});
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // Matches keep their order in `received`; an absent code gives an empty list.
    QList<Message> of(UINT message) const
    {
        QList<Message> found;
        for (const Message& m : received)
            if (m.message == message)
                found.append(m);
        return found;
    }
    QList<Message> received;
};

} // namespace widgettest
