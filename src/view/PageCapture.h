#pragma once

// The whole page of a tab as one image: measuring the page, laying it out at the capture size
// and copying it tile by tile, trimming the uniform margins, scaling tall captures, and cutting
// the image into 20-pixel strips of a printable HTML page. The class is also the capture
// dialog (template 50015, PageCaptureDialog.cpp) and keeps its settings in section
// "WebCapture".

#include "platform/Win32Types.h"
#include "platform/framework/Dialog.h"

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

class CView;
class COrvView;

// g_bCapturing (OrvView.h) is set while a measurement, capture or strip building runs.

// The status bar's progress value; the frame installs the function that shows it.
void SetCaptureProgressHandler(std::function<void(int)> handler);
void SetCaptureProgress(int progress);

// The active tab's view, looked up under the add-on host lock (null without one).
CView* GetActiveTabViewLocked();
// Scrolls the active tab's page to the top; the widget of its web control, or null.
QWidget* ScrollActiveBrowserToTop();

// Index of the image encoder of the MIME type (exact case) in the encoder list, -1 when there
// is none.
int GetEncoderClsid(const QString& mimeType);
// The encoders' MIME types in list order.
QStringList ImageEncoderMimeTypes();
// Writes the image with the encoder of the MIME type through a temporary file renamed over the
// target, so a failed write leaves the old file. False when nothing was written.
bool WriteImageFile(const QImage& image, const QString& path, const QString& mimeType);
// The same for the program's own working copies: the file is for the user alone (0600).
bool WritePrivateImageFile(const QImage& image, const QString& path, const QString& mimeType);

namespace pagecapture {

// The platform's metrics the arithmetic uses: the engine's scroll bars and the window frame.
struct Metrics
{
    int cxVScroll = 15;
    int cyVScroll = 15;
    int cyHScroll = 15;
    int cyFrame = 4;
};

struct Grid
{
    int columns = 1;
    int rows = 1;
    int tileWidth = 0;
    int tileHeight = 0;
};

// Columns (only when wider than the view), rows, tile size of a capture.
Grid GridFor(int captureWidth, int captureHeight, int viewWidth, int viewHeight);

// The page-height probe: grows a window in steps and asks whether the page is still taller;
// the measured height, or -1 when 100 steps gave no result. progress sees each step's number.
int ProbePageHeight(const std::function<bool(int height)>& pageIsTaller,
                    const std::function<void(int step)>& progress = {});

struct Trim
{
    int left = 0;
    int right = 0;
    int width = 0;   // capture width after trimming
    int height = 0;  // capture height after trimming
};

// Finds the page's content in the whole image: the bottom of the last differing lines and the
// uniform margins on the right and the left.
Trim TrimImage(const QImage& whole, int captureWidth, int captureHeight, const Metrics& metrics);

// The final image: tall captures scaled to 5500 pixels, the others copied from the left edge.
QImage FinalImage(const QImage& whole, int style, const Trim& trim, bool includeScrollBar,
                  const Metrics& metrics);

// ".jpg", ".png", ".bmp", ".gif", ".tif", or empty for another type.
QString ExtensionForMime(const QString& mimeType);
// The format list's MIME type by index 0-4, empty for another.
QString MimeForFormat(int format);

// The image file's name (one safe path component) for an address; "unknown" without one.
QString ImageFileName(const QString& url, bool hasDocument, const QString& extension);

// Cuts the image into strips of 20 rows saved as "$<i><ext>" in the strip folder and writes the
// HTML page that shows them one below the other. False when the page could not be written.
bool WriteStripPage(const QImage& image, const QString& pagePath, const QString& stripFolder,
                    const QString& title, const QString& mimeType, const QString& extension,
                    const std::function<void(int)>& progress = {});

// Lays the page out at the size and grabs it once a frame of that size has been painted and
// stays so; at the time-out the last frame of that size (a page that keeps animating), null
// when there was none.
QImage GrabLaidOut(COrvView* view, const QSize& size, int timeoutMs);

} // namespace pagecapture

// A borderless still picture over the view with a cut-out where the live page shows through:
// at the top-left (CPT_MaskWnd) or the top-right (CPT_MaskWnd_1).
class CPT_MaskWnd : public QWidget
{
public:
    CPT_MaskWnd(QWidget* over, int cutWidth, int cutHeight, bool topRight = false);
    int m_nCutWidth;
    int m_nCutHeight;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_bTopRight;
    QPixmap m_still;
};

class CPT_MaskWnd_1 : public CPT_MaskWnd
{
public:
    CPT_MaskWnd_1(QWidget* over, int cutWidth, int cutHeight) : CPT_MaskWnd(over, cutWidth, cutHeight, true) {}
};

class CPT_PrintAsWebPage : public CDialog
{
public:
    explicit CPT_PrintAsWebPage(QWidget* parent = nullptr);
    ~CPT_PrintAsWebPage() override;

    int MeasurePage();
    int CapturePage();
    const QString& GetImagePath() const { return m_strImagePath; }
    QString BuildImagePath();
    // False when the page or one of its strips could not be written.
    bool BuildPrintPage();
    void SaveImageAs(const QString& mimeType, const QString& targetPath);

    // The dialog (PageCaptureDialog.cpp).
    BOOL OnInitDialog() override;
    void OnOK() override;
    void CleanTempFolders();
    // The folder the Save As of an image opens in when none is stored.
    static QString DefaultImageFolder();
    void ShowOptions(BOOL bCompact);
    void OnCaptureStyle(int style);
    void OnFormatChange();

    static const char* const kSection;

    int m_iEstimatedPageWidth = 1050;
    int m_iEstimatedPageHeight = 3000;
    int m_iSelectedFormat = 1;
    QString m_strImageFolder;
    QString m_strSavedImageFolder;
    int m_nCaptureWidth = 0;
    int m_nCaptureHeight = 0;
    QString m_strImagePath;
    QString m_strImageExt;
    QString m_strMimeType = QStringLiteral("image/png");
    int m_bBorders = 0;
    int m_nMode = 0;
    int m_iCaptureStyle = 1;
    QFont m_boldFont;
    pagecapture::Metrics m_metrics;
    // Time-out of one layout of the page, milliseconds.
    int m_nLayoutTimeout = 20000;

private:
    void ReadEdits(bool intoEstimate);

    // The values as the dialog read them: only those that changed are written back, so that a
    // value another copy of the program stored meanwhile stays.
    struct StoredValues
    {
        int captureStyle = 1;
        int pageWidth = 1050;
        int pageHeight = 3000;
        int format = 1;
        QString imageFolder;
        int borders = 0;
    };
    StoredValues m_stored;
};

// The wait dialog (template 57912): shows its caption for three seconds, then ends with OK.
class CDlgPrn : public CDialog
{
public:
    explicit CDlgPrn(QWidget* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR nIDEvent) override;
    QString m_strTitle;
    int m_nDelay = 3000;
};
