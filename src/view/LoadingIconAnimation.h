#pragma once

// The tab's loading animation: every 100 ms the next of the first seven of the frame's loading
// icons (g_TabLoadingIcons), over and over, until stopped. A timer on the user-interface thread;
// a page that reached the complete ready state freezes the icon.

#include <QIcon>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>

// The eight icons of the tab loading animation, drawn once when the frame is made.
extern QList<QIcon> g_TabLoadingIcons;

class LoadingIconAnimation : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFrames = 7;
    static constexpr int kIntervalMs = 100;

    // The frame shown after `frame` (0 to 6, then 0 again).
    static int NextFrame(int frame) { return frame > 5 ? 0 : frame + 1; }

    // pageComplete tells whether the page reached the complete ready state.
    explicit LoadingIconAnimation(std::function<bool()> pageComplete, QObject* parent = nullptr);

    // Eight frames of a spinner, 16 x 16: the frame's loading icons.
    static QList<QIcon> DrawLoadingIcons();

    // A start while running keeps the animation going as it is.
    void Start();
    void Stop();
    bool IsRunning() const { return m_timer.isActive(); }
    int frame() const { return m_nAnimFrame; }

signals:
    // A new icon for the tab.
    void frameShown(const QIcon& icon, int frame);

private:
    void ShowNextFrame();

    std::function<bool()> m_pageComplete;
    QTimer m_timer;
    int m_nAnimFrame = 0;
};
