/*
 * Captures the web page of the active tab into an image file and builds a printable HTML page from
 * it. MeasurePage lays the browser out 1050 pixels wide, probes its scroll height for an estimated
 * page height and checks that an image of that size can be allocated. CapturePage then lays the
 * browser out at the whole capture size, waits for a settled frame and copies it tile by tile into
 * one image. It trims and scales that image and writes it owner-only to the path from
 * BuildImagePath, which BuildPrintPage and SaveImageAs later read back. The capture members,
 * g_bCapturing and the progress handler are shared state, while mask windows and BrowserPlacement
 * keep the screen still and put the browser back afterwards.
 */
#include "PageCapture.h"

#include "GifEncoder.h"
#include "OrvDoc.h"
#include "OrvView.h"

#include "platform/framework/FrameWnd.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/MessagePump.h"
#include "platform/framework/WinApp.h"
#include "platform/os/PrivateFiles.h"
#include "platform/os/ReadableFiles.h"
#include "platform/webcontrol/WebBrowser.h"
#include "addons/AddonHostLock.h"
#include "system/FolderHelpers.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QRegion>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <mutex>

namespace {

// Function-local static that stays empty until SetCaptureProgressHandler sets it;
// SetCaptureProgress does nothing while it is empty.
std::function<void(int)>& progressHandler()
{
    static std::function<void(int)> handler;
    return handler;
}

struct Encoder
{
    const char* mime;
    const char* format; // Qt's writer format; empty for the GIF encoder of our own
};

// The order counts: GetEncoderClsid returns a position among the available types in this order, so
// an unavailable format shifts the ones after it, e.g. without BMP, JPEG becomes 0.
const Encoder kEncoders[] = {
    {"image/bmp", "bmp"}, {"image/jpeg", "jpeg"}, {"image/gif", ""}, {"image/tiff", "tiff"}, {"image/png", "png"},
};

bool encoderAvailable(const Encoder& encoder)
{
    // An empty format marks the own GIF encoder, which counts as always available.
    if (!*encoder.format)
        return true;
    return QImageWriter::supportedImageFormats().contains(QByteArray(encoder.format));
}

const Encoder* findEncoder(const QString& mimeType)
{
    for (const Encoder& encoder : kEncoders) {
        if (mimeType == QLatin1String(encoder.mime))
            return encoderAvailable(encoder) ? &encoder : nullptr;
    }
    return nullptr;
}

// Null when there is no active view or when it is not a COrvView.
COrvView* activeOrvView() { return dynamic_cast<COrvView*>(GetActiveTabViewLocked()); }

// Runs a script in the page and waits for its answer; invalid on time-out or when the view
// went away meanwhile.
QVariant runAndWait(const QPointer<COrvView>& view, const QString& script, int timeoutMs)
{
    if (!view || !view->GetBrowserApp())
        return {};
    // The answer can come after the wait gave up: it lands in state of its own, never in this
    // function's frame.
    struct Answer
    {
        QVariant value;
        bool answered = false;
        QPointer<QEventLoop> loop;
    };
    const auto answer = std::make_shared<Answer>();
    QEventLoop loop;
    // The QPointer reads null once this loop is destroyed at return, so a late callback only
    // stores its value and quits nothing.
    answer->loop = &loop;
    view->GetBrowserApp()->ExecScript(script, [answer](const QVariant& value) {
        answer->value = value;
        answer->answered = true;
        if (answer->loop)
            answer->loop->quit();
    });
    // A callback that ran inside ExecScript has already answered, so the loop is skipped; the
    // timer is parented to the loop and goes away with it.
    if (!answer->answered) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        // The nested loop processes other events and the tab may be closed meanwhile, hence the
        // view check after it.
        loop.exec();
    }
    if (!answer->answered || !view)
        return {};
    return answer->value;
}

// Waits until the page has run two animation frames, so the last change was painted.
bool waitForFrame(const QPointer<COrvView>& view, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The first call only arms the flag and its result is ignored; two nested animation frames
    // mean that a frame after the last change has been produced.
    runAndWait(view, QStringLiteral("window.__orvPainted = false;"
                                    "requestAnimationFrame(function () { requestAnimationFrame(function () {"
                                    " window.__orvPainted = true; }); }); true;"),
               timeoutMs);
    while (!clock.hasExpired(timeoutMs)) {
        const QVariant painted = runAndWait(view, QStringLiteral("window.__orvPainted === true"),
                                            int(qMax<qint64>(1, timeoutMs - clock.elapsed())));
        // An invalid answer means a time-out or a lost view, where waiting longer would not help.
        if (!painted.isValid() || !view)
            return false;
        if (painted.toBool())
            return true;
    }
    return false;
}

bool isUniform(const QImage& image)
{
    // Converted so that each scanline reads as QRgb; every pixel is compared with the top-left
    // one.
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    const QRgb first = pixels.pixel(0, 0);
    for (int y = 0; y < pixels.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            if (line[x] != first)
                return false;
        }
    }
    return true;
}

// A frame of the old size can stay on screen for seconds after a resize on a busy machine,
// and frame after frame shows it unchanged as if the page had settled. The page draws a mark
// once it has the new size: a grab with the mark, then one without it once it is taken off,
// shows a frame of the new size.
constexpr QRgb kNewSizeMark = qRgb(1, 254, 3);

// Near the mark's colour, so a dialog's shaded backdrop over it still shows it.
bool showsNewSizeMark(const QImage& frame)
{
    if (frame.width() < 2 || frame.height() < 2)
        return false;
    // Pixel (1,1) lies inside the 8 by 8 mark that the page places at its top-left corner; a
    // channel off by 48 still counts as the mark, one off by 49 does not.
    const QRgb pixel = frame.pixel(1, 1);
    constexpr int kNear = 48;
    return qAbs(qRed(pixel) - qRed(kNewSizeMark)) <= kNear && qAbs(qGreen(pixel) - qGreen(kNewSizeMark)) <= kNear
           && qAbs(qBlue(pixel) - qBlue(kNewSizeMark)) <= kNear;
}

// True when the page's viewport has the widget's new proportions; a zoomed page has its own
// CSS pixels, so the sizes are compared as proportions, give or take a pixel each way.
bool pageHasSize(const QPointer<COrvView>& view, const QSize& size, int timeoutMs)
{
    const QVariantList inner =
        runAndWait(view, QStringLiteral("[window.innerWidth, window.innerHeight]"), timeoutMs).toList();
    if (inner.size() != 2)
        return false;
    const qint64 width = inner.at(0).toLongLong();
    const qint64 height = inner.at(1).toLongLong();
    return width > 0 && height > 0
           && qAbs(width * size.height() - height * qint64(size.width())) <= qint64(size.width()) + size.height();
}

QImage grabAt(QWidget* widget, const QSize& size)
{
    QImage frame = widget->grab().toImage();
    // On a high-density screen the grab is in device pixels (ratio 2 turns 1050x40 into 2100x80),
    // so it is scaled back and callers can compare it with size.
    if (frame.devicePixelRatio() != 1.0)
        frame = frame.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return frame;
}

// Waits until the widget shows a frame the engine drew at the new size. False when the time
// ran out first (a page whose top layer hides the mark); the mark is never left in the page.
bool waitForNewSizeFrame(const QPointer<COrvView>& view, const QPointer<QWidget>& widget, const QSize& size,
                         const QElapsedTimer& clock, int timeoutMs)
{
    // timeoutMs is a deadline on the caller's clock, not a fresh span; left() gives what remains,
    // at least 1 ms.
    auto left = [&clock, timeoutMs] { return int(qMax<qint64>(1, timeoutMs - clock.elapsed())); };
    // The viewport must report the new proportions first, with a frame waited for between checks.
    while (!pageHasSize(view, size, left())) {
        if (clock.hasExpired(timeoutMs) || !waitForFrame(view, left()))
            return false;
    }
    // Every style carries !important and the z-index is the largest 32-bit value, so page rules do
    // not restyle the element and lower layers do not cover it.
    const QVariant marked = runAndWait(
        view,
        QStringLiteral("(function () { var mark = document.createElement('orv-capture-mark');"
                       " mark.style.cssText = 'all: initial !important; display: block !important;"
                       " position: fixed !important; left: 0 !important; top: 0 !important;"
                       " width: 8px !important; height: 8px !important; z-index: 2147483647 !important;"
                       " pointer-events: none !important; background: rgb(%1, %2, %3) !important';"
                       " (document.documentElement || document).appendChild(mark); return true; })()")
            .arg(qRed(kNewSizeMark))
            .arg(qGreen(kNewSizeMark))
            .arg(qBlue(kNewSizeMark)),
        left());
    const QString unmark = QStringLiteral(
        "document.querySelectorAll('orv-capture-mark').forEach(function (mark) { mark.remove(); }); true;");
    // Runs on every return from here on, failures included, without waiting for an answer; after
    // the awaited removal below it finds nothing left to remove.
    const auto unmarkOnLeave = qScopeGuard([&view, &unmark] {
        if (view && view->GetBrowserApp())
            view->GetBrowserApp()->ExecScript(unmark);
    });
    if (!marked.toBool())
        return false;
    // Waits for a grab of the right size that shows or lacks the mark: the mark appearing proves a
    // frame drawn after the resize, and its removal proves that a later frame is on screen.
    auto waitForGrab = [&](bool withMark) {
        while (!clock.hasExpired(timeoutMs)) {
            if (!waitForFrame(view, left()) || !widget)
                return false;
            const QImage frame = grabAt(widget, size);
            if (frame.size() == size && showsNewSizeMark(frame) == withMark)
                return true;
        }
        return false;
    };
    if (!waitForGrab(true))
        return false;
    // This removal is awaited, unlike the guard's, so the grabs that follow come after it ran.
    if (!runAndWait(view, unmark, left()).toBool())
        return false;
    return waitForGrab(false);
}

// A mask over the view for the length of a scope. The view owns it, so a tab closed meanwhile
// takes it along; the scope deletes only a mask that is still there.
class ScopedMask
{
public:
    explicit ScopedMask(CPT_MaskWnd* mask) : m_mask(mask) {}
    ~ScopedMask() { reset(); }
    ScopedMask(const ScopedMask&) = delete;
    ScopedMask& operator=(const ScopedMask&) = delete;
    // After a delete the QPointer reads null, so the destructor's second reset deletes nothing; a
    // mask already deleted along with the view is null here too.
    void reset() { delete m_mask.data(); }

private:
    QPointer<CPT_MaskWnd> m_mask;
};

// The browser widget's place inside the view, put back after the capture moved it.
class BrowserPlacement
{
public:
    // Both position and size are stored, because GrabLaidOut resizes the widget and both must be
    // put back.
    explicit BrowserPlacement(QWidget* widget) : m_widget(widget), m_geometry(widget ? widget->geometry() : QRect()) {}
    ~BrowserPlacement() { restore(); }
    // May run several times; the destructor runs it once more.
    void restore()
    {
        if (m_widget)
            m_widget->setGeometry(m_geometry);
    }

private:
    QPointer<QWidget> m_widget;
    QRect m_geometry;
};

QString stripExtension(const QString& path, const QString& extension)
{
    // The expected extension is cut when present; otherwise the suffix after the last dot is cut,
    // e.g. x.tar.gz becomes x.tar, and a name without a dot stays as it is.
    if (!extension.isEmpty() && path.endsWith(extension))
        return path.left(path.size() - extension.size());
    const QFileInfo info(path);
    return info.suffix().isEmpty() ? path : path.left(path.size() - info.suffix().size() - 1);
}

} // namespace

void SetCaptureProgressHandler(std::function<void(int)> handler) { progressHandler() = std::move(handler); }

void SetCaptureProgress(int progress)
{
    if (progressHandler())
        progressHandler()(progress);
}

CView* GetActiveTabViewLocked()
{
    // The mutex is recursive: ScrollActiveBrowserToTop already holds it when it reaches here
    // through activeOrvView.
    std::lock_guard<QRecursiveMutex> lock(g_AddonHostLock);
    auto* frame = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    // Null when the main window is not an MDI frame or has no active child.
    if (!frame)
        return nullptr;
    CMDIChildWnd* child = frame->MDIGetActive();
    return child ? child->GetActiveView() : nullptr;
}

QWidget* ScrollActiveBrowserToTop()
{
    std::lock_guard<QRecursiveMutex> lock(g_AddonHostLock);
    auto* view = activeOrvView();
    if (!view || !view->GetBrowserApp())
        return nullptr;
    // The scroll is not awaited; the widget is returned so the caller can move and resize it.
    view->GetBrowserApp()->ExecScript(QStringLiteral("window.scrollTo(0, 0);"));
    return view->GetBrowserApp()->widget();
}

QStringList ImageEncoderMimeTypes()
{
    QStringList types;
    for (const Encoder& encoder : kEncoders) {
        if (encoderAvailable(encoder))
            types << QLatin1String(encoder.mime);
    }
    return types;
}

// Returns a position among the available types or -1; CapturePage uses it only to check that the
// type can be written.
int GetEncoderClsid(const QString& mimeType)
{
    const QStringList types = ImageEncoderMimeTypes();
    for (int i = 0; i < types.size(); ++i) {
        if (types[i] == mimeType)
            return i;
    }
    return -1;
}

namespace {

bool writeImage(const QImage& image, const QString& path, const QString& mimeType, bool ownerOnly)
{
    const Encoder* encoder = findEncoder(mimeType);
    if (!encoder || image.isNull() || path.isEmpty())
        return false;
    // QSaveFile writes to a temporary file that replaces path only on commit, so a failed write
    // leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Set on the temporary file, so the renamed file is never readable by others for a moment.
    if (ownerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    bool written = false;
    if (!*encoder->format) {
        const QByteArray bytes = EncodeGif(image);
        // An empty encoding counts as failure, and so does a short write.
        written = !bytes.isEmpty() && file.write(bytes) == bytes.size();
    } else {
        QImageWriter writer(&file, encoder->format);
        // JPEG and BMP carry no alpha: the page's pixels are opaque anyway.
        written = writer.write(image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_RGB32) : image);
    }
    if (!written) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

bool WriteImageFile(const QImage& image, const QString& path, const QString& mimeType)
{
    return writeImage(image, path, mimeType, false);
}

bool WritePrivateImageFile(const QImage& image, const QString& path, const QString& mimeType)
{
    return writeImage(image, path, mimeType, true);
}

namespace pagecapture {

Grid GridFor(int captureWidth, int captureHeight, int viewWidth, int viewHeight)
{
    Grid grid;
    // A zero or negative view size returns the Grid with its default values.
    if (viewWidth <= 0 || viewHeight <= 0)
        return grid;
    // Example: a 1050x7000 capture in an 800x600 view gives 2 columns of 525 and 7000/600+1 = 12
    // rows of 583, so the last 4 lines lie outside the grid; an exact fit still adds a row, so 600
    // in 600 gives 2 rows of 300.
    grid.columns = captureWidth > viewWidth ? captureWidth / viewWidth + 1 : 1;
    grid.rows = captureHeight / viewHeight + 1;
    grid.tileWidth = captureWidth / grid.columns;
    grid.tileHeight = captureHeight / grid.rows;
    return grid;
}

int ProbePageHeight(const std::function<bool(int)>& pageIsTaller, const std::function<void(int)>& progress)
{
    // Steps up by step while the page is taller; on a miss it backs off one step, doubles the
    // multiple and halves the step, and a miss at a step of 20 or less returns two steps past the
    // last height. For a 1234-line page the steps go 500, 250, 125, 62, 31, 15 and it returns
    // (83+2)*15 = 1275 after 20 rounds.
    int step = 500;
    int multiple = 1;
    for (int i = 1; i <= 100; ++i) {
        if (progress)
            progress(i);
        if (pageIsTaller(multiple * step)) {
            ++multiple;
        } else if (step <= 20) {
            return (multiple + 2) * step;
        } else {
            multiple = (multiple > 1 ? multiple - 1 : multiple) * 2;
            step /= 2;
        }
    }
    // -1 after 100 rounds without a result; progress gets the round number, 1 to 100, meanwhile.
    return -1;
}

Trim TrimImage(const QImage& source, int captureWidth, int captureHeight, const Metrics& metrics)
{
    Trim trim;
    trim.width = captureWidth;
    trim.height = qMin(captureHeight, source.height());
    const QImage whole = source.convertToFormat(QImage::Format_RGB32);
    const int lineLength = qMin(captureWidth, whole.width()) * 4;

    // Compares bytes 16 up to lineLength-17, so four pixels at each edge are ignored, with a
    // tolerance of 5 per channel byte.
    auto differ = [&whole, lineLength](int a, int b) {
        const uchar* first = whole.constScanLine(a);
        const uchar* second = whole.constScanLine(b);
        for (int i = 16; i < lineLength - 16; ++i) {
            if (qAbs(int(first[i]) - int(second[i])) > 5)
                return true;
        }
        return false;
    };
    // Bottom trim: from 16 lines above the end and going up, the first line that differs from the
    // next marks the end of the content, e.g. lines that are all alike from 3000 on give height
    // 3000; with no difference the height becomes 1.
    if (trim.height > 16) {
        int height = 1;
        for (int line = trim.height - 16; line >= 0; --line) {
            if (differ(line, line + 1)) {
                height = line + 1;
                break;
            }
        }
        trim.height = height;
    }
    // A second pass starts 8 lines above the new end and keeps 8 lines below the last difference
    // it finds; with none the height is 8.
    if (trim.height > 8) {
        int height = 8;
        for (int line = trim.height - 8; line >= 0; --line) {
            if (differ(line, line + 1)) {
                height = line + 8;
                break;
            }
        }
        trim.height = height;
    }

    const int width = qMin(captureWidth, whole.width());
    auto pixel = [&whole](int x, int y) { return reinterpret_cast<const QRgb*>(whole.constScanLine(y))[x]; };
    int right = 0;
    // The probe column sits just inside the frame and scroll bar: width 1050, frame 2 and scroll
    // bar 17 give 1030.
    const int probe = captureWidth - metrics.cyFrame - metrics.cxVScroll - 1;
    if (probe >= 0 && probe < width) {
        // In each row the first pixel left of the probe that differs from it marks content; right
        // is the largest such x over all rows.
        for (int y = 0; y < trim.height; ++y) {
            const QRgb colour = pixel(probe, y);
            for (int x = probe - 1; x >= 1; --x) {
                if (pixel(x, y) != colour) {
                    right = qMax(right, x);
                    break;
                }
            }
        }
    }
    // A page of one colour has no edge: nothing is cut on the right.
    trim.right = right > 0 ? right : captureWidth;
    // Example: content ending at x = 900 with a frame of 2 gives a width of 910.
    if (right > 0 && right < captureWidth)
        trim.width = right + metrics.cyFrame + 8;

    int left = 10000;
    const int leftLimit = qMin(trim.width - metrics.cyFrame - metrics.cxVScroll, width);
    for (int y = 0; y < trim.height; ++y) {
        const QRgb colour = pixel(0, y);
        // In each row the first pixel that differs from column 0, short of the scroll bar, marks
        // content; left is the smallest such x less an 8-pixel margin, so 40 gives 32 and 5 gives
        // 0.
        for (int x = 1; x < leftLimit; ++x) {
            if (pixel(x, y) != colour) {
                left = qMin(left, x);
                break;
            }
        }
    }
    // Without a differing pixel nothing is cut on the left.
    if (left == 10000)
        left = 0;
    trim.left = left > 8 ? left - 8 : 0;
    return trim;
}

QImage FinalImage(const QImage& whole, int style, const Trim& trim, bool includeScrollBar, const Metrics& metrics)
{
    int width = 0;
    int height = 0;
    // Pages taller than 5500 lines are scaled to 5500 with the width in proportion: right 900,
    // left 32 and height 11000 give (900-32+8)*5500/11000 = 438.
    if (trim.height > 5500) {
        width = int(double(trim.right - trim.left + 8) * 5500.0 / double(trim.height));
        height = 5500;
        if (width <= 0)
            return {};
        QImage image(width, height, QImage::Format_RGB32);
        if (image.isNull())
            return {};
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, width, height), whole,
                          QRect(trim.left, 0, trim.width - trim.left, trim.height));
        return image;
    }
    // Style 0 keeps the trimmed size less the frame and, unless the scroll bar is wanted, less the
    // bars; other styles keep the content between left and right plus 8.
    if (style == 0) {
        width = trim.width - metrics.cyFrame - (includeScrollBar ? 0 : metrics.cxVScroll);
        height = trim.height - metrics.cyFrame - (includeScrollBar ? 0 : metrics.cyHScroll);
    } else {
        width = trim.right - trim.left + 8;
        height = trim.height;
    }
    if (width <= 0 || height <= 0)
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    // The white fill shows wherever the source rectangle reaches past the image.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawImage(QPoint(0, 0), whole, QRect(trim.left, 0, width, height));
    return image;
}

QString ExtensionForMime(const QString& mimeType)
{
    // An empty result makes CapturePage stop before anything is grabbed.
    if (mimeType == QLatin1String("image/jpeg"))
        return QStringLiteral(".jpg");
    if (mimeType == QLatin1String("image/png"))
        return QStringLiteral(".png");
    if (mimeType == QLatin1String("image/bmp"))
        return QStringLiteral(".bmp");
    if (mimeType == QLatin1String("image/gif"))
        return QStringLiteral(".gif");
    if (mimeType == QLatin1String("image/tiff"))
        return QStringLiteral(".tif");
    return {};
}

QString MimeForFormat(int format)
{
    // The index order differs from kEncoders, with 0 for JPEG here; outside 0 to 4 the result is
    // empty.
    static const char* const types[] = {"image/jpeg", "image/png", "image/bmp", "image/gif", "image/tiff"};
    return format >= 0 && format < 5 ? QString::fromLatin1(types[format]) : QString();
}

QString ImageFileName(const QString& url, bool hasDocument, const QString& extension)
{
    QString name = QStringLiteral("unknown");
    // Without a document, or with an empty address, the name stays unknown.
    if (hasDocument && !url.isEmpty()) {
        name = url;
        for (const char* prefix : {"file:///", "http://", "https://", "ftp://", "www."})
            name.remove(QLatin1String(prefix));
        for (QChar c : {QChar('.'), QChar('/'), QChar(':')})
            name.replace(c, QChar('_'));
        name.remove(QChar(' '));
        name.remove(QChar('='));
    }
    name += extension;
    // Runs after the extension is added; the set holds no dot, so the extension's dot stays.
    for (QChar c : QStringLiteral("-&><[]!@#$%^?*()=+,/'"))
        name.replace(c, QChar('_'));
    // One safe component: no folder separators or control characters from the address.
    for (QChar& c : name) {
        if (c == QChar('\\') || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QChar('_');
    }
    // Names of 20 or more characters keep their first 20, or 19 if the 20th would split a
    // surrogate pair, and get the extension again, so a 30-character name with .jpg becomes 24
    // characters.
    if (name.size() >= 20) {
        int cut = 20;
        if (name.at(cut - 1).isHighSurrogate())
            --cut;
        name = name.left(cut) + extension;
    }
    return name;
}

bool WriteStripPage(const QImage& image, const QString& pagePath, const QString& stripFolder,
                    const QString& title, const QString& mimeType, const QString& extension,
                    const std::function<void(int)>& progress)
{
    if (image.isNull())
        return false;
    const int W = image.width();
    const int H = image.height();
    QByteArray html;
    html += "<html xmlns=\"http://www.w3.org/1999/xhtml\">";
    html += "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" /><title>"
            + title.toHtmlEscaped().toUtf8() + "</title></head><body style=\"padding:0; margin:0\">\r\n";
    html += "<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\">\r\n";
    // n+1 strips of 20 lines cover the image, the last holding the remainder over white: 1050
    // lines give 53 strips, the last with 10 lines of picture.
    const int n = H / 20;
    QImage strip(W, 20, QImage::Format_RGB32);
    if (strip.isNull())
        return false;
    for (int i = 0; i <= n; ++i) {
        strip.fill(Qt::white);
        {
            QPainter painter(&strip);
            painter.drawImage(QPoint(0, -20 * i), image);
        }
        // Strip files are named $ followed by their index and extension, each written owner-only;
        // a later page writes the same names again.
        const QString stripPath = QDir(stripFolder).filePath(QStringLiteral("$%1%2").arg(i).arg(extension));
        // A page with a strip missing would print a gap where the picture was.
        if (!WritePrivateImageFile(strip, stripPath, mimeType))
            return false;
        // The file address is HTML-escaped for the attribute, as the title is above.
        html += "<tr><td><img src=\"" + QString::fromUtf8(QUrl::fromLocalFile(stripPath).toEncoded()).toHtmlEscaped().toUtf8()
                + "\"></td></tr>\r\n";
        if (progress)
            progress(n == 0 ? 100 : i * 100 / n);
    }
    html += "</table></body></html>\r\n";
    QSaveFile page(pagePath);
    // Permissions are set on the temporary file before anything is written; an uncommitted
    // QSaveFile is discarded when it goes out of scope, so an existing page stays intact.
    if (!page.open(QIODevice::WriteOnly) || !page.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    if (page.write(html) != html.size()) {
        page.cancelWriting();
        return false;
    }
    return page.commit();
}

QImage GrabLaidOut(COrvView* page, const QSize& size, int timeoutMs)
{
    const QPointer<COrvView> view(page);
    if (!view || !view->GetBrowserApp() || size.isEmpty())
        return {};
    QPointer<QWidget> widget = view->GetBrowserApp()->widget();
    // Both callers put the widget's place and size back through BrowserPlacement.
    widget->resize(size);
    QElapsedTimer clock;
    clock.start();
    // A page that was just loaded may not have painted yet; a page with nothing to paint never
    // reports it, so this wait is short.
    const qint64 firstPaintLimit = qMin<qint64>(2000, timeoutMs);
    // Stops at the first paint entry, at an invalid answer (time-out or lost view), or when
    // firstPaintLimit runs out.
    while (!clock.hasExpired(firstPaintLimit)) {
        const QVariant painted = runAndWait(
            view, QStringLiteral("performance.getEntriesByType('paint').length > 0"),
            int(qMax<qint64>(1, firstPaintLimit - clock.elapsed())));
        if (!painted.isValid() || painted.toBool())
            break;
    }
    // Half the time at most, so a page that hides the mark still has the settling below.
    waitForNewSizeFrame(view, widget, size, clock, int(clock.elapsed() + (timeoutMs - clock.elapsed()) / 2));
    QImage previous;
    qint64 unchangedSince = 0;
    // The engine paints a resized page tile by tile over several frames, and a new window's
    // first frames are empty: the layout has settled when frame after frame shows the same
    // picture for a while, and that picture is not one colour (unless the page stays so).
    constexpr qint64 kSettled = 400;
    constexpr qint64 kUniformAccepted = 3000;
    while (!clock.hasExpired(timeoutMs) && widget) {
        if (!waitForFrame(view, int(qMax<qint64>(1, timeoutMs - clock.elapsed()))) || !widget)
            break;
        const QImage frame = grabAt(widget, size);
        // A grab of another size is skipped and does not count toward settling.
        if (frame.size() != size)
            continue;
        // Any change restarts the 400 ms count; a one-colour frame is accepted only from 3000 ms
        // after the call began.
        if (previous.isNull() || previous != frame) {
            previous = frame;
            unchangedSince = clock.elapsed();
        } else if (clock.elapsed() - unchangedSince >= kSettled
                   && (!isUniform(frame) || clock.elapsed() >= kUniformAccepted)) {
            return frame;
        }
    }
    // A page that keeps changing (an animation) never settles: its last frame is the picture.
    // Null when no frame of the size could be taken at all, or the view went away.
    return widget ? previous : QImage();
}

} // namespace pagecapture

// --- Mask windows --------------------------------------------------------------------------

CPT_MaskWnd::CPT_MaskWnd(QWidget* over, int cutWidth, int cutHeight, bool topRight)
    : QWidget(over), m_nCutWidth(cutWidth), m_nCutHeight(cutHeight), m_bTopRight(topRight)
{
    // The mask paints every pixel itself from a still of the view taken now, so the page moving
    // beneath it stays hidden.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (over) {
        m_still = over->grab();
        setGeometry(over->rect());
    }
    // As a child of over it is raised above its siblings and shown at once.
    raise();
    show();
}

void CPT_MaskWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The hole is cut at the top-right or top-left, and it is recomputed on every resize because
    // the top-right position depends on the width.
    const QRect cut = m_bTopRight ? QRect(width() - m_nCutWidth, 0, m_nCutWidth, m_nCutHeight)
                                  : QRect(0, 0, m_nCutWidth, m_nCutHeight);
    setMask(QRegion(rect()).subtracted(QRegion(cut)));
}

void CPT_MaskWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // White goes first, for any area the still does not cover.
    painter.fillRect(rect(), Qt::white);
    painter.drawPixmap(0, 0, m_still);
}

// --- Capture operations --------------------------------------------------------------------

int CPT_PrintAsWebPage::MeasurePage()
{
    SetCaptureProgress(0);
    const QPointer<COrvView> view = activeOrvView();
    if (!view || !view->GetBrowserApp())
        return 0;
    const int viewWidth = view->width();
    const int viewHeight = view->height();
    if (viewWidth == 0 || viewHeight == 0)
        return 0;
    // The scroll is only queued, and pumping lets it run; the view may close meanwhile, hence the
    // second check.
    ScrollActiveBrowserToTop();
    PumpPendingMessages();
    if (!view || !view->GetBrowserApp())
        return 0;

    // Width is capped at 1050 and height is at least one view: an 800x600 view with 1200x400 gives
    // 1050x600, 2 columns of 525 and tiles 300 high; the width is then set to 1050 in any case.
    m_nCaptureWidth = qMin(m_nCaptureWidth, 1050);
    m_nCaptureHeight = qMax(m_nCaptureHeight, viewHeight);
    const int columns = m_nCaptureWidth > viewWidth ? m_nCaptureWidth / viewWidth + 1 : 1;
    m_nCaptureWidth = 1050;
    const int tileWidth = 1050 / columns;
    int tileHeight = m_nCaptureHeight / (m_nCaptureHeight / viewHeight + 1);

    // 7000 stays as the height when measuring fails or when the view is 7000 or taller.
    m_iEstimatedPageHeight = m_nCaptureHeight = 7000;
    m_iEstimatedPageWidth = 1050;
    QWidget* browser = view->GetBrowserApp()->widget();
    BrowserPlacement placement(browser);
    if (viewHeight < 7000) {
        ScopedMask mask(new CPT_MaskWnd_1(view, m_metrics.cxVScroll, m_metrics.cyVScroll + 5));
        // The browser moves left so that its right edge meets the view's once it is 1050 wide.
        browser->move(viewWidth - 1050, 0);
        int contentHeight = -1;
        // A 40-line viewport keeps scrollHeight, which is never less than the viewport height,
        // from reporting the layout height instead of the content.
        if (!pagecapture::GrabLaidOut(view, QSize(1050, 40), m_nLayoutTimeout).isNull()) {
            const QVariant height = runAndWait(
                view, QStringLiteral("Math.max(document.documentElement ? document.documentElement.scrollHeight : 0,"
                                     " document.body ? document.body.scrollHeight : 0)"),
                m_nLayoutTimeout);
            contentHeight = height.isValid() ? height.toInt() : -1;
        }
        g_bCapturing = TRUE;
        const auto clearCapturing = qScopeGuard([] { g_bCapturing = FALSE; });
        int measured = -1;
        // With no height, no probe runs and 7000 stays; otherwise the probe returns the content
        // height rounded up past it, e.g. 1275 for 1234.
        if (contentHeight >= 0) {
            measured = pagecapture::ProbePageHeight([contentHeight](int height) { return contentHeight > height; },
                                                    [](int step) { SetCaptureProgress(step); });
        }
        g_bCapturing = FALSE;
        mask.reset();
        SetCaptureProgress(0);
        // The layout and script waits ran nested event loops, so the tab may be gone.
        if (!view)
            return 0;
        if (measured > 0)
            m_nCaptureHeight = measured;
        else if (measured == 0)
            m_nCaptureHeight = viewHeight;
        placement.restore();
        // Recomputed from the measured height: 1275 in a 600 view gives 1275/(2+1) = 425.
        tileHeight = m_nCaptureHeight / (m_nCaptureHeight / viewHeight + 1);
    }

    // Memory probe: the whole image must be possible.
    bool allocated = false;
    {
        // The image only tests memory and is dropped at the end of this block; at 4 bytes a pixel,
        // 1050x7000 needs about 29 MB.
        const ScopedMask mask(new CPT_MaskWnd(view, tileWidth + 10, tileHeight));
        const int probeWidth = m_nCaptureWidth - (m_bBorders ? 0 : m_metrics.cxVScroll);
        QImage whole(qMax(1, probeWidth), qMax(1, m_nCaptureHeight), QImage::Format_RGB32);
        allocated = !whole.isNull();
    }
    placement.restore();
    if (!allocated || m_nCaptureHeight <= 0)
        return 0;
    // Only a successful measure replaces the estimate that CapturePage uses in style 1.
    m_iEstimatedPageHeight = m_nCaptureHeight;
    return 1;
}

int CPT_PrintAsWebPage::CapturePage()
{
    // The guard clears the flag on every return.
    g_bCapturing = TRUE;
    const auto clearCapturing = qScopeGuard([] { g_bCapturing = FALSE; });
    SetCaptureProgress(0);
    m_strImageExt = pagecapture::ExtensionForMime(m_strMimeType);
    if (m_strImageExt.isEmpty())
        return 0;

    const QPointer<COrvView> view = activeOrvView();
    QWidget* browser = ScrollActiveBrowserToTop();
    if (!view || !browser)
        return 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });

    const int viewWidth = view->width();
    const int viewHeight = view->height();
    PumpPendingMessages();
    if (!view || viewWidth == 0 || viewHeight == 0)
        return 0;

    int captureWidth = m_nCaptureWidth;
    int captureHeight = m_nCaptureHeight;
    // Style 0 takes the visible view, style 1 MeasurePage's estimates and any other style the
    // stored capture size; style 1 is never narrower than the view.
    if (m_iCaptureStyle == 0) {
        captureWidth = viewWidth;
        captureHeight = viewHeight;
    } else if (m_iCaptureStyle == 1) {
        captureWidth = m_iEstimatedPageWidth;
        captureHeight = m_iEstimatedPageHeight;
    }
    if (captureWidth <= viewWidth && m_iCaptureStyle == 1)
        captureWidth = viewWidth;
    if (captureWidth <= 0)
        return 0;

    QImage whole;
    // When allocation fails the height drops 5 lines at a time, until an image fits or the height
    // reaches 0.
    while (captureHeight > 0) {
        whole = QImage(captureWidth, captureHeight, QImage::Format_RGB32);
        if (!whole.isNull())
            break;
        captureHeight -= 5;
    }
    if (whole.isNull()) {
        AfxMessageBox(QStringLiteral("Cannot create temporary bitmap"));
        return 0;
    }
    m_nCaptureWidth = captureWidth;
    m_nCaptureHeight = captureHeight;

    const pagecapture::Grid grid = pagecapture::GridFor(captureWidth, captureHeight, viewWidth, viewHeight);
    BrowserPlacement placement(browser);
    QImage page;
    {
        const ScopedMask mask(new CPT_MaskWnd(view, grid.tileWidth + 10, grid.tileHeight));
        PumpPendingMessages();
        whole.fill(Qt::white);
        if (!view || grid.tileWidth <= 0 || grid.tileHeight <= 0)
            return 0;
        SetCaptureProgress(10);
        // The page is laid out at the whole capture size once; the tiles are cut from that frame.
        browser->move(0, 0);
        page = pagecapture::GrabLaidOut(view, QSize(captureWidth, captureHeight), m_nLayoutTimeout);
        if (!page.isNull()) {
            QPainter painter(&whole);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            for (int r = 0; r < grid.rows; ++r) {
                for (int c = 0; c < grid.columns; ++c) {
                    const QRect tile(c * grid.tileWidth, r * grid.tileHeight, grid.tileWidth, grid.tileHeight);
                    // Each tile is copied one pixel up and left of its place, and Source mode
                    // replaces the white instead of blending; lines past rows*tileHeight keep the
                    // fill, e.g. the last 4 of 7000 in a 12-row grid.
                    painter.drawImage(QPoint(tile.x() - 1, tile.y() - 1), page, tile);
                }
            }
        }
        SetCaptureProgress(30);
    }
    placement.restore();
    PumpPendingMessages();
    // The tab was closed meanwhile: the user ended it.
    if (!view)
        return 0;
    // A null page means that no frame of the capture size could be grabbed.
    if (page.isNull()) {
        AfxMessageBox(QStringLiteral("The page could not be captured: the web page showed no picture to copy."),
                      MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }

    pagecapture::Trim trim;
    // Style 0 keeps the whole capture untrimmed.
    if (m_iCaptureStyle == 0) {
        trim.left = 0;
        trim.right = captureWidth;
        trim.width = captureWidth;
        trim.height = captureHeight;
    } else {
        trim = pagecapture::TrimImage(whole, captureWidth, captureHeight, m_metrics);
    }
    // The trimmed sizes are stored and also show in the error message below.
    m_nCaptureWidth = trim.width;
    m_nCaptureHeight = trim.height;
    SetCaptureProgress(50);
    const QImage final = pagecapture::FinalImage(whole, m_iCaptureStyle, trim, m_bBorders != 0, m_metrics);
    SetCaptureProgress(70);
    const QString path = BuildImagePath();
    // An unavailable type or an empty path (no application data folder) ends in the message below.
    if (GetEncoderClsid(m_strMimeType) >= 0 && WritePrivateImageFile(final, path, m_strMimeType)) {
        SetCaptureProgress(100);
        return 1;
    }
    AfxMessageBox(QStringLiteral("Cannot saves image.\n")
                  + QStringLiteral("\nFile name:\n %1\nImage size: %2 * %3\n").arg(path).arg(m_nCaptureWidth).arg(m_nCaptureHeight));
    return 0;
}

QString CPT_PrintAsWebPage::BuildImagePath()
{
    CView* view = GetActiveTabViewLocked();
    auto* doc = view ? dynamic_cast<COrvDoc*>(view->GetDocument()) : nullptr;
    const QString name = pagecapture::ImageFileName(doc ? doc->GetUrl() : QString(), doc != nullptr, m_strImageExt);
    const QString appData = GetAppDataFolder();
    // Without an application data folder the path is empty, so the write in CapturePage fails.
    if (appData.isEmpty()) {
        m_strImagePath.clear();
        return m_strImagePath;
    }
    // The image goes to Temp; m_strImageFolder is only set and ensured here.
    m_strImageFolder = appData + QStringLiteral("Images/");
    const QString temp = appData + QStringLiteral("Temp/");
    orv::os::ensurePrivateFolder(m_strImageFolder);
    orv::os::ensurePrivateFolder(temp);
    m_strImagePath = temp + name;
    return m_strImagePath;
}

bool CPT_PrintAsWebPage::BuildPrintPage()
{
    g_bCapturing = TRUE;
    const auto clearCapturing = qScopeGuard([] { g_bCapturing = FALSE; });
    SetCaptureProgress(0);
    // If the file cannot be read back into an image, WriteStripPage receives a null image and
    // returns false.
    const QImage image = orv::os::readImageFile(m_strImagePath);
    const QFileInfo info(m_strImagePath);
    // Example: .../Temp/unknown.jpg gives the page .../Temp/unknown.html with its strips in
    // .../Temp/Temp/, and the page title is the file's base name.
    const QString stripFolder = info.absolutePath() + QStringLiteral("/Temp");
    const QString pagePath = stripExtension(m_strImagePath, m_strImageExt) + QStringLiteral(".html");
    const bool written = orv::os::ensurePrivateFolder(stripFolder)
                         && pagecapture::WriteStripPage(image, pagePath, stripFolder, info.completeBaseName(),
                                                        m_strMimeType, m_strImageExt,
                                                        [](int p) { SetCaptureProgress(p); });
    // Progress is reset whether or not the page was written.
    SetCaptureProgress(0);
    return written;
}

void CPT_PrintAsWebPage::SaveImageAs(const QString& mimeType, const QString& targetPath)
{
    // Re-encoded in the chosen type, without the owner-only permissions of the capture file.
    const QImage image = orv::os::readImageFile(m_strImagePath);
    // The user chose this file: a save that did not happen is said, the old file stays.
    if (!WriteImageFile(image, targetPath, mimeType))
        AfxMessageBox(QStringLiteral("The image could not be saved as:\n%1").arg(QDir::toNativeSeparators(targetPath)),
                      MB_OK | MB_ICONEXCLAMATION);
}
