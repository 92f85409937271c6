/*
 * Builds every frame up front by painting desktop theme icons, then a timer steps through them in
 * a loop, wrapping from the last frame back to the first; Stop returns to frame 0. The object is a
 * child of the label, and a guarded pointer skips showing frames once the label is gone.
 */
#include "TransferAnimation.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QStyle>

#include <cmath>

namespace {

QPixmap themeIcon(const char* name, QStyle::StandardPixmap fallback, int size)
{
    // An icon missing from the desktop theme falls back to the style's standard one.
    return QIcon::fromTheme(QString::fromLatin1(name), QApplication::style()->standardIcon(fallback)).pixmap(size, size);
}

// Frames are drawn once, from the desktop's icons, at the label's device pixel ratio.
QList<QPixmap> drawFrames(qreal ratio)
{
    constexpr int kWidth = 120, kHeight = 40, kIcon = 32, kSheet = 16;
    const QPixmap source = themeIcon("network-server", QStyle::SP_DriveNetIcon, kIcon);
    const QPixmap target = themeIcon("folder", QStyle::SP_DirIcon, kIcon);
    const QPixmap sheet = themeIcon("text-x-generic", QStyle::SP_FileIcon, kSheet);
    QList<QPixmap> frames;
    for (int i = 0; i < CTransferAnimation::kFrameCount; ++i) {
        // Sized in device pixels, then marked with the ratio, so it paints as 120 by 40 logical
        // pixels at full sharpness.
        QPixmap frame(QSize(kWidth, kHeight) * ratio);
        frame.setDevicePixelRatio(ratio);
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        painter.drawPixmap(0, kHeight - kIcon, source);
        painter.drawPixmap(kWidth - kIcon, kHeight - kIcon, target);
        // Along an arc from the source to the folder.
        const double t = double(i) / (CTransferAnimation::kFrameCount - 1);
        // With 12 frames t steps by 1/11: frame 0 puts the sheet at x 16, y 24, its bottom on the
        // frame's bottom, and frames 5 and 6 put it at y 0, the top of the arc.
        const int x = int(kIcon / 2 + t * (kWidth - kIcon - kSheet));
        const int y = int((kHeight - kSheet) * (1.0 - std::sin(t * M_PI)));
        painter.drawPixmap(x, y, sheet);
        frames.append(frame);
    }
    return frames;
}

} // namespace

CTransferAnimation::CTransferAnimation(QLabel* label) : QObject(label), m_label(label)
{
    // Without a label the frames are drawn at ratio 1.
    m_frames = drawFrames(label ? label->devicePixelRatioF() : 1.0);
    m_timer.setInterval(kFrameMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { ShowFrame((m_frame + 1) % kFrameCount); });
    ShowFrame(0);
}

void CTransferAnimation::Play()
{
    m_timer.start();
}

void CTransferAnimation::Stop()
{
    m_timer.stop();
    ShowFrame(0);
}

void CTransferAnimation::ShowFrame(int frame)
{
    m_frame = frame;
    if (m_label)
        m_label->setPixmap(m_frames.value(frame));
}
