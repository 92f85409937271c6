#include "ExplorerBar.h"

#include "system/FolderHelpers.h"
#include "platform/os/PathNames.h"
#include "platform/webcontrol/WebBrowser.h"
#include "platform/webcontrol/WebControlTypes.h"

#include <QUrl>
#include <QVBoxLayout>

// Hosts the Search pane's own browser control. The constructor sets up a margin-less layout.
// CreateBrowser adds the control once and loads search.htm from the configuration folder.
// CreateNewWindow is called through the host interface and hands windows the page opens to the
// frame's tab opener.
CExplorerBar::CExplorerBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Search"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

CExplorerBar::~CExplorerBar()
{
    delete m_pBrowser;
}

int CExplorerBar::CreateBrowser()
{
    // A second call neither makes a second browser nor reloads the page.
    if (m_pBrowser)
        return 0;
    m_pBrowser = new orv::webcontrol::WebBrowser(this, this);
    QWidget* widget = m_pBrowser->widget();
    // When the control has no widget, the browser is deleted and the pointer reset, so a later
    // call can try again.
    if (!widget) {
        delete m_pBrowser;
        m_pBrowser = nullptr;
        return -1;
    }
    widget->setProperty("controlId", 59648);
    layout()->addWidget(widget);
    const QString config = GetConfigFolder();
    // With no configuration folder the control stays blank, and the call still answers 0.
    if (!config.isEmpty())
        m_pBrowser->Navigate(QUrl::fromLocalFile(orv::os::resolvePath(config + QStringLiteral("search.htm"))).toString());
    return 0;
}

orv::webcontrol::WebBrowser* CExplorerBar::CreateNewWindow(orv::webcontrol::WebBrowser&,
                                                           const orv::webcontrol::NewWindowInfo& info)
{
    // The pop-up rule: only a window the user asked for by an action in the page.
    if (!info.userInitiated || !m_openResultTab)
        return nullptr;
    // The opener may answer null, in which case no window opens.
    return m_openResultTab();
}
