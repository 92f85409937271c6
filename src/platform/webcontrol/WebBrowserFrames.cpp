// The frames kept for thumbnails: the last frame of a shown page, grabbed after it paints, kept
// for the tab while it is hidden (small, or as one colour).

#include "WebBrowser.h"

#include "BrowserParts.h"

#include <QColorSpace>

#include <algorithm>

namespace orv::webcontrol {

void KeptFrame::keep(const QImage& frame)
{
    m_size = QSize();
    m_frame = frame;
    if (frame.isNull() || frame.depth() != 32)
        return;
    const quint32 first = *reinterpret_cast<const quint32*>(frame.constScanLine(0));
    for (int y = 0; y < frame.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(frame.constScanLine(y));
        if (std::any_of(line, line + frame.width(), [first](quint32 pixel) { return pixel != first; }))
            return;
    }
    m_frame = frame.copy(0, 0, 1, 1);
    m_size = frame.size();
}

QImage KeptFrame::image() const
{
    if (m_frame.isNull() || !m_size.isValid())
        return m_frame;
    QImage frame(m_size, m_frame.format());
    if (frame.isNull())
        return frame;
    frame.setDevicePixelRatio(m_frame.devicePixelRatio());
    frame.setColorSpace(m_frame.colorSpace());
    frame.fill(*reinterpret_cast<const quint32*>(m_frame.constScanLine(0)));
    return frame;
}

void KeptFrame::reduceTo(int width)
{
    if (width <= 0 || m_size.isValid() || m_frame.width() <= width)
        return;
    const double ratio = m_frame.devicePixelRatio() * width / m_frame.width();
    QImage reduced = m_frame.scaledToWidth(width, Qt::SmoothTransformation);
    if (reduced.isNull())
        return;
    reduced.setDevicePixelRatio(ratio);
    m_frame = std::move(reduced);
}

QImage WebBrowser::Thumbnail()
{
    keepLastFrame();
    if (m_lastFrame.isNull() && m_hiddenUnshown)
        keepLastFrame(true);
    return m_lastFrame.image();
}

void WebBrowser::keepLastFrame(bool hiding)
{
    grabFrame(hiding);
    if (hiding)
        m_lastFrame.reduceTo(m_hiddenFrameWidth);
}

void WebBrowser::grabFrame(bool hiding)
{
    // Being hidden, the frame kept after the last paint is current unless the page painted
    // since; a window system may already grab the hidden view as blank then.
    if (hiding && !m_frameDirty && !m_lastFrame.isNull())
        return;
    if (!m_widget || (!hiding && !m_widget->isVisible()) || m_widget->width() <= 0 || m_widget->height() <= 0)
        return;
    m_grabbingFrame = true;
    const QImage frame = m_widget->grab().toImage();
    m_grabbingFrame = false;
    if (frame.isNull())
        return;
    m_lastFrame.keep(frame);
    m_frameDirty = false;
}

} // namespace orv::webcontrol
