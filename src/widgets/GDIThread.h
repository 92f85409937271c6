#pragma once

// Worker threads that draw frames for a window until told to stop, and the credits roll of the
// About box built on them. A worker may not paint a widget: it composes each frame off-screen and
// hands it to its owner by value; the owner paints the latest frame.

#include "SysColors.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QMutex>
#include <QPointer>
#include <QRect>
#include <QSemaphore>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

// Held by the credits thread while it composes a frame; no other code takes it.
extern QMutex g_csGdiDrawLock;

// A manual-reset event: set wakes every waiter and stays set.
class CManualEvent
{
public:
    void Set();
    bool IsSet() const;
    // TRUE when the event is set within the time (0 only looks).
    bool Wait(int milliseconds) const;

private:
    mutable QMutex m_mutex;
    mutable QWaitCondition m_changed;
    bool m_bSet = false;
};

// Set by every drawing thread when it ends.
extern CManualEvent g_hThreadEndedEvent;

class CGDIThread : public QThread
{
    Q_OBJECT
public:
    explicit CGDIThread(QObject* owner);
    ~CGDIThread() override;

    CManualEvent m_hEventKill;
    CManualEvent m_hEventDead;
    int m_nDelay = 25;
    int m_nScrollInc = 1;

protected:
    void run() override;
    virtual bool InitInstance();
    // Draws one frame.
    virtual void SingleStep() = 0;
    // Waits for the time or until the thread is told to stop; FALSE when told to stop.
    bool Pause(int milliseconds);

    QPointer<QObject> m_pOwner;
};

// One line of a credits script: "S:<pixels>", "B:<bitmap name>" or "FF:CC:text".
struct CreditLine
{
    enum Kind { Space, Bitmap, Text };
    Kind kind = Text;
    int pixels = 0;
    QString name;
    int font = -1;
    int color = -1;
    QString text;
    static CreditLine Parse(const QString& line);
};

class CCreditsThread : public CGDIThread
{
    Q_OBJECT
public:
    // The background is the picture under the roll rectangle, as large as the rectangle.
    CCreditsThread(QObject* owner, const QImage& background, int left, int top, int right, int bottom);
    ~CCreditsThread() override;

    // Replaces the built-in script; before the thread starts.
    void SetScript(const QStringList& lines) { m_arCredits = lines; }
    static QStringList BuiltInScript(int rollHeight);

    // Built on the first frame; public for tests that build them directly.
    void BuildCreditsStrip();
    int MeasureCreditsStrip();
    QImage Compose(int scrollPosition) const;
    // One frame: the picture ANDed with the strip rows from the position on, shown through the
    // mask (black shows the strip, white the picture); rows past the strip's end count as white.
    static QImage Compose(const QImage& background, const QImage& strip, int stripHeight, const QImage& mask, int scrollPosition);
    const QImage& Strip() const { return m_strip; }
    const QImage& Mask() const { return m_mask; }
    int StripHeight() const { return m_nCreditsBmpHeight; }
    QRect RollRect() const { return m_rect; }
    int ScrollPosition() const { return m_nScrollPos.load(); }
    QFont CreditFont(int index) const { return m_fonts[index]; }
    int LineHeight(int index) const { return m_nLineHeight[index]; }

signals:
    // A composed frame for the roll rectangle; serial counts the frames from 0.
    void frameReady(const QImage& frame, int serial);
    // A bitmap of the script could not be found; the roll goes on without the rest of it.
    void bitmapMissing(const QString& message);

protected:
    void SingleStep() override;

private:
    void CreateFonts();
    void FillCreditLines();
    void BuildMask();
    bool reportMissing(const QString& name);

    QRect m_rect;
    QImage m_background;
    QImage m_strip;
    QImage m_mask;
    int m_nCreditsBmpWidth = 0;
    int m_nCreditsBmpHeight = 0;
    QStringList m_arCredits;
    QColor m_crColors[7];
    QFont m_fonts[3];
    int m_nLineHeight[3] = {0, 0, 0};
    bool m_bFirstTime = true;
    bool m_bMissingReported = false;
    std::atomic<int> m_nScrollPos{180};
    int m_nFrames = 0;
};
