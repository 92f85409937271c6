#include "PageThumbnail.h"

#include "OrvView.h"

#include "platform/webcontrol/WebBrowser.h"
#include "widgets/ExtWndShadow.h"

#include <QPainter>

#include "PageCapture.h"

CPageThumbnail::CPageThumbnail(COrvView* view) : m_view(view)
{
    if (m_view)
        m_rcClient = m_view->rect();
}

CPageThumbnail::~CPageThumbnail() = default;

void CPageThumbnail::Reset() { m_image = QImage(); }

CPageThumbnail::Fit CPageThumbnail::FitTo(double W, double H, double cw, double ch)
{
    Fit fit;
    if (W / H < cw / ch) {
        fit.height = W * ch / cw;
        fit.sourceHeight = ch;
    } else {
        fit.height = H;
        fit.sourceHeight = H * cw / W;
    }
    return fit;
}

bool CPageThumbnail::Capture(int wantedWidth, int wantedHeight)
{
    m_width = 222;
    m_height = 140;
    const double W = wantedWidth != -1 ? wantedWidth : 222;
    const double H = wantedHeight != -1 ? wantedHeight : 140;
    m_image = QImage();
    orv::webcontrol::WebBrowser* browser = m_view ? m_view->GetBrowserApp() : nullptr;
    if (!browser || W <= 0 || H <= 0)
        return false;
    const QImage frame = browser->Thumbnail();
    if (frame.isNull())
        return false;
    m_rcClient = m_view->rect();
    const int cw = m_rcClient.width();
    const int ch = m_rcClient.height();
    if (cw <= 0 || ch <= 0)
        return false;
    const Fit fit = FitTo(W, H, cw, ch);
    // A hidden tab's frame is kept scaled down (see kKeptFrameWidth): it is cut at its own scale
    // and scaled once, not stretched to the client first. A whole frame is drawn as it comes.
    const double s = frame.width() < cw ? double(frame.width()) / cw : 1.0;
    const auto scaled = [s](double v) { return s == 1.0 ? int(v) : qRound(v * s); };
    // A white surface of the page's width and the source height; what falls below is clipped.
    CBitmapDC surface(scaled(cw), scaled(fit.sourceHeight));
    if (!surface.image().isNull()) {
        QPainter painter(&surface.image());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, scaled(cw), scaled(ch)), frame);
    }
    const QImage bitmap = surface.DetachBitmap();
    // The right and bottom 20 pixels are where the scroll bars are.
    const QImage area = bitmap.copy(0, 0, scaled(cw - 20), scaled(int(fit.sourceHeight) - 20))
                            .convertToFormat(QImage::Format_ARGB32);
    if (!area.isNull() && area.width() > 0 && area.height() > 0 && int(fit.height) > 0)
        m_image = area.scaled(int(W), int(fit.height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_width = W;
    m_height = fit.height;
    return true;
}

bool CPageThumbnail::SaveAsPng(const QString& path) const
{
    if (m_image.isNull())
        return false;
    return WriteImageFile(m_image, path, QStringLiteral("image/png"));
}
