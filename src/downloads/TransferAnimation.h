#pragma once

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

class QLabel;

// The file-transfer animation on a label: a sheet flying from the network to a folder, in a
// loop while it plays; the first frame stands still when stopped.
class CTransferAnimation : public QObject
{
public:
    explicit CTransferAnimation(QLabel* label);

    void Play();
    void Stop();
    bool IsPlaying() const { return m_timer.isActive(); }

    static constexpr int kFrameCount = 12;
    static constexpr int kFrameMs = 90;

private:
    void ShowFrame(int frame);

    QPointer<QLabel> m_label;
    QList<QPixmap> m_frames;
    QTimer m_timer;
    int m_frame = 0;
};
