/*
 * Runs the scrolling credits on a worker thread. CManualEvent is a flag guarded by a mutex and
 * wait condition that stays set once set. CGDIThread::run calls SingleStep until its kill event is
 * set, then sets its own dead event and the global thread-ended event. On its first step,
 * CCreditsThread turns its script into a tall strip image of text, spaces and bitmaps. Each step
 * then lays the visible slice of the strip over the background through a mask, emits it with
 * frameReady, advances the scroll position and sleeps for the rest of its delay. Building and
 * composing happen under the global lock g_csGdiDrawLock.
 */
#include "GDIThread.h"

#include "platform/os/ThreadPriority.h"

#include <QFontMetrics>
#include <QMutexLocker>
#include <QPainter>

QMutex g_csGdiDrawLock;
CManualEvent g_hThreadEndedEvent;

void CManualEvent::Set()
{
    QMutexLocker lock(&m_mutex);
    // wakeAll releases every waiter. Nothing here clears the flag, so later waits return at once.
    m_bSet = true;
    m_changed.wakeAll();
}

bool CManualEvent::IsSet() const
{
    QMutexLocker lock(&m_mutex);
    return m_bSet;
}

bool CManualEvent::Wait(int milliseconds) const
{
    QMutexLocker lock(&m_mutex);
    // A zero or negative time only reads the flag, which is how InitInstance checks it without
    // blocking.
    if (!m_bSet && milliseconds > 0) {
        QDeadlineTimer deadline(milliseconds);
        // The loop repeats after spurious wakeups and ends when the flag is set or the deadline
        // passes, at which point wait returns false.
        while (!m_bSet && m_changed.wait(&m_mutex, deadline)) {
        }
    }
    return m_bSet;
}

CGDIThread::CGDIThread(QObject* owner) : m_pOwner(owner)
{
}

CGDIThread::~CGDIThread() = default;

void CGDIThread::run()
{
    orv::os::lowerCurrentThreadPriority();
    InitInstance();
    // Both events are set after the loop ends, so a waiter sees them only once no further step
    // will run.
    m_hEventDead.Set();
    g_hThreadEndedEvent.Set();
}

bool CGDIThread::InitInstance()
{
    // Kill is checked between steps, so a stop takes effect after the current step; a pause inside
    // that step ends early.
    while (!m_hEventKill.Wait(0))
        SingleStep();
    return false;
}

bool CGDIThread::Pause(int milliseconds)
{
    // The stop request ends a pause at once, so the owner never waits out the roll's hold.
    return !m_hEventKill.Wait(milliseconds);
}

// ---- script lines ----

CreditLine CreditLine::Parse(const QString& line)
{
    CreditLine parsed;
    if (line.startsWith(u"S:")) {
        parsed.kind = Space;
        // "S:n" adds n blank pixels, and a negative or unreadable n gives 0; for example, S:30
        // gives 30.
        parsed.pixels = qMax(0, line.mid(2).toInt());
        return parsed;
    }
    if (line.startsWith(u"B:")) {
        parsed.kind = Bitmap;
        parsed.name = line.mid(2);
        return parsed;
    }
    parsed.kind = Text;
    bool fontOk = false, colorOk = false;
    // Text lines take the form FF:CC:text, so 01:02:Hello gives font 1, colour 2 and the text
    // Hello.
    const int font = line.left(2).toInt(&fontOk);
    const int color = line.mid(3, 2).toInt(&colorOk);
    // An index outside its table keeps the current font or colour.
    parsed.font = fontOk && font >= 0 && font <= 2 ? font : -1;
    parsed.color = colorOk && color >= 0 && color <= 6 ? color : -1;
    parsed.text = line.mid(6);
    return parsed;
}

// ---- the credits roll ----

CCreditsThread::CCreditsThread(QObject* owner, const QImage& background, int left, int top, int right, int bottom)
    : CGDIThread(owner), m_rect(CRect(left, top, right, bottom).toQRect())
{
    m_background = background.convertToFormat(QImage::Format_RGB32);
    // A background of another size is drawn at the top left of a white image of the roll's size,
    // so Compose can read it row for row.
    if (m_background.size() != m_rect.size()) {
        QImage sized(m_rect.size(), QImage::Format_RGB32);
        sized.fill(Qt::white);
        QPainter painter(&sized);
        painter.drawImage(0, 0, m_background);
        painter.end();
        m_background = sized;
    }
    m_arCredits = BuiltInScript(m_rect.height());
}

CCreditsThread::~CCreditsThread()
{
    // Setting kill before wait lets the loop end; a thread that has already finished returns from
    // wait at once.
    m_hEventKill.Set();
    wait();
}

QStringList CCreditsThread::BuiltInScript(int rollHeight)
{
    QStringList script;
    // The first entry is blank space as tall as the roll, so the strip begins empty and the text
    // scrolls in from below.
    script << QStringLiteral("S:%1").arg(rollHeight)
           << QStringLiteral("01:02:Orvella\u2122")
           << QStringLiteral("02:02:")
           << QStringLiteral("02:02:The web, one tab at a time\u2122")
           << QStringLiteral("01:02:")
           << QStringLiteral("00:02:Our thanks go out to everyone")
           << QStringLiteral("00:02:involved in the development and ")
           << QStringLiteral("00:02:production of Orvella.")
           << QStringLiteral("01:02:") << QStringLiteral("01:02:") << QStringLiteral("01:02:");
    static const char* const names[] = {
        "Ada Brennick", "Tomas Vell", "Mira Osterhout", "Jonah Kettering", "Lena Marchetti",
        "Piet van Damme", "Sofia Raskin", "Arvid Lund", "Nadia Ferro", "Kenji Hollis",
        "Beatrix Calloway", "Oren Halbrook", "Yusuf Demir", "Clara Wendt", "Marek Novak",
        "Ines Albright", "Theo Garland", "Rosa Lindqvist", "Felix Ardent", "Hana Sorel",
        "Victor Ambrose", "Elise Carrow"};
    for (const char* name : names)
        script << QStringLiteral("00:02:") + QString::fromUtf8(name);
    script << QStringLiteral("S:30");
    return script;
}

void CCreditsThread::CreateFonts()
{
    struct FontStyle { int height; int weight; bool italic; const char* face; };
    // There are three fonts, indexed 0 to 2, matching the range that Parse accepts.
    static constexpr FontStyle styles[3] = {{16, 400, false, "Arial"}, {22, 700, false, "Arial"}, {14, 500, true, "Times Roman"}};
    for (int i = 0; i < 3; ++i) {
        QFont font(QString::fromLatin1(styles[i].face));
        font.setPixelSize(styles[i].height);
        font.setWeight(QFont::Weight(styles[i].weight));
        font.setItalic(styles[i].italic);
        font.setStyleStrategy(QFont::NoAntialias);
        m_fonts[i] = font;
        m_nLineHeight[i] = QFontMetrics(font).height();
    }
}

void CCreditsThread::FillCreditLines()
{
    // There are seven colours, indexed 0 to 6, matching the range that Parse accepts.
    static constexpr int colors[7][3] = {{180, 0, 180}, {250, 250, 250}, {50, 50, 50}, {200, 200, 200},
                                         {200, 50, 50}, {30, 30, 255}, {150, 225, 200}};
    for (int i = 0; i < 7; ++i)
        m_crColors[i] = QColor(colors[i][0], colors[i][1], colors[i][2]);
}

bool CCreditsThread::reportMissing(const QString& name)
{
    // Only the first missing bitmap is reported, so measuring and drawing, which both reach it,
    // raise a single message.
    if (!m_bMissingReported) {
        m_bMissingReported = true;
        emit bitmapMissing(QStringLiteral("Could not find bitmap resource \"%1\". Be sure to assign the bitmap a QUOTED resource name").arg(name));
    }
    return false;
}

static QImage loadCreditBitmap(const QString& name)
{
    return QImage(QStringLiteral(":/images/") + name);
}

int CCreditsThread::MeasureCreditsStrip()
{
    int height = 0;
    // Adds up the height of each line and stops at a missing bitmap. A text line without a font
    // index is measured with font 0.
    for (const QString& text : std::as_const(m_arCredits)) {
        const CreditLine line = CreditLine::Parse(text);
        if (line.kind == CreditLine::Space) {
            height += line.pixels;
        } else if (line.kind == CreditLine::Bitmap) {
            const QImage bitmap = loadCreditBitmap(line.name);
            if (bitmap.isNull()) {
                reportMissing(line.name);
                break;
            }
            height += bitmap.height();
        } else {
            height += m_nLineHeight[line.font >= 0 ? line.font : 0];
        }
    }
    return height;
}

void CCreditsThread::BuildCreditsStrip()
{
    CreateFonts();
    FillCreditLines();
    m_nCreditsBmpWidth = m_rect.width();
    m_nCreditsBmpHeight = MeasureCreditsStrip();
    // The strip has at least one row, so a script with no height still yields a valid image.
    m_strip = QImage(m_nCreditsBmpWidth, qMax(1, m_nCreditsBmpHeight), QImage::Format_RGB32);
    m_strip.fill(Qt::white);
    {
        QPainter painter(&m_strip);
        painter.setFont(m_fonts[0]);
        painter.setPen(Qt::black);
        int lineHeight = m_nLineHeight[0];
        int y = 0;
        for (const QString& text : std::as_const(m_arCredits)) {
            const CreditLine line = CreditLine::Parse(text);
            if (line.kind == CreditLine::Space) {
                y += line.pixels;
            } else if (line.kind == CreditLine::Bitmap) {
                const QImage bitmap = loadCreditBitmap(line.name);
                if (bitmap.isNull()) {
                    reportMissing(line.name);
                    break;
                }
                painter.drawImage((m_nCreditsBmpWidth - bitmap.width()) / 2, y, bitmap);
                y += bitmap.height();
            } else {
                // A value of -1 keeps the font, line height and pen of the line before.
                if (line.font != -1) {
                    painter.setFont(m_fonts[line.font]);
                    lineHeight = m_nLineHeight[line.font];
                }
                if (line.color != -1)
                    painter.setPen(m_crColors[line.color]);
                painter.drawText(QRect(0, y, m_nCreditsBmpWidth, lineHeight), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, line.text);
                y += lineHeight;
            }
        }
    }
    BuildMask();
}

void CCreditsThread::BuildMask()
{
    const int width = m_rect.width(), height = m_rect.height();
    m_mask = QImage(width, height, QImage::Format_RGB32);
    m_mask.fill(Qt::black);
    // The top rows of the mask, up to 104, are built here. Pixels left of w are white, and w
    // shrinks by one per row after row 51 (101 at row 60). The rest get red 255-2r, with green and
    // blue taken from the previous row's value, so row 60 gives (135, 137, 137).
    for (int r = 0; r <= 104 && r < height; ++r) {
        const int w = r <= 51 ? 110 : 110 - (r - 51);
        const int red = qMax(255 - 2 * r, 0);
        const int previous = r == 0 ? 255 : qMax(255 - 2 * (r - 1), 0);
        auto* line = reinterpret_cast<QRgb*>(m_mask.scanLine(r));
        for (int x = 0; x < width; ++x)
            line[x] = x < w ? qRgb(255, 255, 255) : qRgb(red, previous, previous);
    }
    for (int band = 1; band <= 20; ++band) {
        const int r = height - 20 + band - 1;
        if (r < 0)
            continue;
        // The last 20 rows are grey: 125 for bands 1 to 12, then 145, 145, 165, 165, 185, 185, 205
        // and 205 for bands 13 to 20.
        const int grey = band <= 12 ? 125 : 125 + 20 * ((band - 11) / 2);
        auto* line = reinterpret_cast<QRgb*>(m_mask.scanLine(r));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(grey, grey, grey);
    }
}

QImage CCreditsThread::Compose(int scrollPosition) const
{
    return Compose(m_background, m_strip, m_nCreditsBmpHeight, m_mask, scrollPosition);
}

QImage CCreditsThread::Compose(const QImage& background, const QImage& stripImage, int stripHeight, const QImage& maskImage, int scrollPosition)
{
    QImage frame = background.convertToFormat(QImage::Format_RGB32);
    const QImage maskRgb = maskImage.convertToFormat(QImage::Format_RGB32);
    const QImage stripRgb = stripImage.convertToFormat(QImage::Format_RGB32);
    // Sizes are limited to the smaller image, and strip columns are checked, so a mismatched mask
    // or strip is not read past its end.
    const int width = qMin(frame.width(), maskRgb.width());
    const int height = qMin(frame.height(), maskRgb.height());
    const int rows = qMin(stripHeight, stripRgb.height());
    constexpr QRgb rgb = 0x00FFFFFF;
    for (int y = 0; y < height; ++y) {
        const auto* mask = reinterpret_cast<const QRgb*>(maskRgb.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(frame.scanLine(y));
        // The strip is read only inside its rows; past its end it counts as white.
        const int stripRow = scrollPosition + y;
        const QRgb* strip = stripRow >= 0 && stripRow < rows ? reinterpret_cast<const QRgb*>(stripRgb.constScanLine(stripRow)) : nullptr;
        // Bit by bit, where the mask is 1 the background bit stays, and where it is 0 the result
        // is background AND strip. A white mask pixel therefore shows the background unchanged, a
        // black one lets dark strip text darken it, and a grey one mixes the two.
        for (int x = 0; x < width; ++x) {
            const QRgb s = strip && x < stripRgb.width() ? strip[x] & rgb : rgb;
            QRgb work = rgb ^ (mask[x] & rgb); // white, exclusive-or the mask
            work &= s;                         // and the strip
            work ^= mask[x] & rgb;             // exclusive-or the mask again
            out[x] = 0xFF000000 | (out[x] & rgb & work);
        }
    }
    return frame;
}

void CCreditsThread::SingleStep()
{
    QElapsedTimer timer;
    timer.start();
    {
        // The strip is built on the first step, on this thread and under the lock.
        QMutexLocker lock(&g_csGdiDrawLock);
        if (m_bFirstTime)
            BuildCreditsStrip();
        emit frameReady(Compose(m_nScrollPos.load()), m_nFrames++);
    }
    // Past the strip's end the position wraps to 0; for example, a height of 900, position 899 and
    // increment 1 give 900, then 0. A position that falls below 0 restarts at the strip height.
    int position = m_nScrollPos.load() + m_nScrollInc;
    if (position >= m_nCreditsBmpHeight)
        position = 0;
    if (position < 0)
        position = m_nCreditsBmpHeight;
    m_nScrollPos.store(position);

    // Only the part of m_nDelay left after drawing is slept, so the pace holds when drawing is
    // slow; a stop during the pause returns at once.
    const int rest = m_nDelay - int(timer.elapsed());
    if (rest > 0 && !Pause(rest))
        return;
    // The first frame is followed by a one-second hold, which a stop ends early so the loop can
    // exit.
    if (m_bFirstTime) {
        m_bFirstTime = false;
        Pause(1000);
    }
}
