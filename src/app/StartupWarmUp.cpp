#include "StartupWarmUp.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QImage>
#include <QImageReader>
#include <QPainter>

StartupWarmUp::StartupWarmUp()
    : m_thread([] {
        // Both are shared, locked caches in Qt: whichever thread comes first fills them.
        QFontDatabase::families();
        // Reading from a device without a name or format asks every image-format plugin, so
        // all of them are loaded, as the first image read on the window's thread would.
        QBuffer probe;
        probe.setData(QByteArrayLiteral("start"));
        if (probe.open(QIODevice::ReadOnly))
            QImageReader(&probe).canRead();
        // A line in a translucent colour is drawn by Qt's painting threads, which the first
        // such line (the bars' edges at the first paint) would otherwise start.
        QImage canvas(4096, 2, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        painter.setPen(QColor(0, 0, 0, 100));
        painter.drawLine(0, 0, 4095, 0);
    })
{
}

StartupWarmUp::~StartupWarmUp()
{
    if (m_thread.joinable())
        m_thread.join();
}
