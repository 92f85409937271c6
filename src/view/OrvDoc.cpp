#include "OrvDoc.h"

#include "BrowserViewHost.h"

#include "platform/framework/MessageBox.h"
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
    // Without a view the open still reports success, but nothing is navigated and the address
    // stays unchanged.
    if (!view)
        return TRUE;
    if (path.right(4).compare(QLatin1String(".seq"), Qt::CaseInsensitive) == 0) {
        // A video-site catalogue is imported, not shown; the last session's tabs open after
        // it, whatever Startup says.
        CBrowserViewHost* host = BrowserViewHost();
        if (host && host->ImportVideoCatalogue(path))
            AfxMessageBox(QStringLiteral("The selected categories have been imported successfully."), MB_OK);
        m_strUrl = path;
        if (host)
            host->RestoreSession();
        return TRUE;
    }
    const QString address = QStringLiteral("file://") + path;
    view->Navigate2(address);
    if (address.right(4).compare(QLatin1String(".mht"), Qt::CaseInsensitive) == 0
        && address.contains(QLatin1Char('#'))) {
        // ReloadPage navigates to the address the document held before this call, because m_strUrl
        // is set only below. The second Navigate2 then requests the file again.
        view->ReloadPage();
        view->Navigate2(address);
    }
    m_strUrl = address;
    return TRUE;
}
