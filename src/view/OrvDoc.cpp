#include "OrvDoc.h"

#include "BrowserViewHost.h"

#include "platform/framework/WinApp.h"
#include "OrvView.h"

COrvDoc::COrvDoc() = default;

COrvDoc::~COrvDoc() = default;

BOOL COrvDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    m_strUrl.clear();
    return TRUE;
}

BOOL COrvDoc::OnOpenDocument(const QString& path)
{
    auto* view = dynamic_cast<COrvView*>(GetFirstView());
    if (!view)
        return TRUE;
    if (path.right(4).compare(QLatin1String(".seq"), Qt::CaseInsensitive) == 0) {
        // A video-site catalogue is imported, not shown (the import dialog belongs to Video
        // View, not built yet); the last session's tabs open after it, whatever Startup says.
        m_strUrl = path;
        if (CBrowserViewHost* host = BrowserViewHost())
            host->RestoreSession();
        return TRUE;
    }
    const QString address = QStringLiteral("file://") + path;
    view->Navigate2(address);
    if (address.right(4).compare(QLatin1String(".mht"), Qt::CaseInsensitive) == 0
        && address.contains(QLatin1Char('#'))) {
        view->ReloadPage();
        view->Navigate2(address);
    }
    m_strUrl = address;
    return TRUE;
}
