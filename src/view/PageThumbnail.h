#pragma once

// A small picture of the page a view shows. The engine does not draw a hidden tab anew, so the
// picture of a background tab comes from the frame kept when it was last shown.

#include <QImage>
#include <QRect>
#include <QString>

class COrvView;

class CPageThumbnail
{
public:
    // The widest picture anyone draws (the tab card; quick tabs draw 222). A hidden tab's frame is
    // kept just wide enough for it: twice as many pixels across as the picture has, plus the
    // scroll-bar band that is cut off.
    static constexpr int kLargestWidth = 254;
    static constexpr int kKeptFrameWidth = 2 * (kLargestWidth + 20);

    explicit CPageThumbnail(COrvView* view);
    ~CPageThumbnail();

    // -1 for either value means the default 222 x 140. True when a picture was drawn.
    bool Capture(int wantedWidth = -1, int wantedHeight = -1);
    void Reset();
    // The picture of the last capture; null when it failed or after a reset.
    const QImage& GetBitmap() const { return m_image; }
    double GetWidth() const { return m_width; }
    double GetHeight() const { return m_height; }
    // False without a picture; otherwise the result of writing the PNG file.
    bool SaveAsPng(const QString& path) const;

    struct Fit
    {
        double height = 0;       // the picture's height for the wanted width
        double sourceHeight = 0; // rows of the page the picture is drawn from
    };
    // The fit of a wanted W x H picture to a client area cw x ch.
    static Fit FitTo(double wantedWidth, double wantedHeight, double clientWidth, double clientHeight);

private:
    COrvView* m_view;
    QImage m_image;
    double m_width = 222;
    double m_height = 140;
    QRect m_rcClient;
};
