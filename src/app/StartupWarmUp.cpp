#include "StartupWarmUp.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QImageReader>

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
    })
{
}

StartupWarmUp::~StartupWarmUp()
{
    if (m_thread.joinable())
        m_thread.join();
}
