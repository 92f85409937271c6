/*
 * Draws the tab's spinner icons and steps a timer through them, emitting each frame's icon until
 * the animation is stopped. Start shows a frame at once and starts the timer, which then calls
 * ShowNextFrame every kIntervalMs. NextFrame wraps after frame 6, so only frames 0 to 6 are ever
 * emitted.
 */
#include "LoadingIconAnimation.h"

#include <QPainter>
#include <QPixmap>

QList<QIcon> g_TabLoadingIcons;

QList<QIcon> LoadingIconAnimation::DrawLoadingIcons()
{
    QList<QIcon> icons;
    for (int i = 0; i < 8; ++i) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(8, 8);
        for (int dot = 0; dot < 8; ++dot) {
            // The darkest dot moves one place per frame: for i = 0, dot 0 gets 60 and dot 7 gets
            // 60 + 7 * 24 = 228; for i = 1, dot 1 gets 60 and dot 0 gets 228.
            const int shade = 60 + ((dot - i + 8) % 8) * 24;
            painter.setBrush(QColor(shade, shade, shade));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QPointF(0, -5.5), 1.6, 1.6);
            painter.rotate(45);
        }
        painter.end();
        icons.append(QIcon(pixmap));
    }
    return icons;
}

LoadingIconAnimation::LoadingIconAnimation(std::function<bool()> pageComplete, QObject* parent)
    : QObject(parent), m_pageComplete(std::move(pageComplete))
{
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &LoadingIconAnimation::ShowNextFrame);
}

void LoadingIconAnimation::Start()
{
    if (m_timer.isActive())
        return;
    ShowNextFrame();
    m_timer.start();
}

void LoadingIconAnimation::Stop()
{
    m_timer.stop();
}

void LoadingIconAnimation::ShowNextFrame()
{
    // Once the page is complete, a tick neither advances nor emits, so the icon stays put while
    // the timer keeps running until Stop.
    if (m_pageComplete && m_pageComplete())
        return;
    const int shown = m_nAnimFrame;
    m_nAnimFrame = NextFrame(m_nAnimFrame);
    // value() gives an empty icon while g_TabLoadingIcons has not been filled.
    emit frameShown(g_TabLoadingIcons.value(shown), shown);
}
