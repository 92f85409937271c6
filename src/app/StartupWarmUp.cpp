#include "StartupWarmUp.h"

#include <QBuffer>
#include <QDBusConnection>
#include <QFontDatabase>
#include <QImage>
#include <QImageReader>
#include <QPainter>

StartupWarmUp::StartupWarmUp()
    : m_thread([] {
        // The session bus is first asked for by the menu bar (the desktop's global menu); the
        // connection is made here beside the web engine's start. main() has made sure that the
        // look-up starts no bus (no fork from this process of many threads).
        QDBusConnection::sessionBus();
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
