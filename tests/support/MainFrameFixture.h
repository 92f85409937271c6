#pragma once

// A test program around the main frame: the application object with the program's registry
// key, a frame made the way start-up makes it, and the start-up dialogs it shows.

#include "TestEnvironment.h"
#include "settings/FrameSettings.h"
#include "frame/MainFrame.h"
#include "frame/StartupDlgs.h"

#include "tabs/ChildFrame.h"
#include "view/OrvDoc.h"
#include "view/OrvView.h"

#include "platform/framework/DocTemplate.h"
#include "platform/framework/WinApp.h"
#include "platform/toolkit/CommandBar.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPointer>
#include <QTest>

namespace mainframe_test {

// Writes the encoding list the frame builds its encoding menus from, as the file holds it.
inline bool writeEncodingList(const QByteArray& body)
{
    const QString config = orvtest::TestEnvironment::instance()->appDataFolder() + QStringLiteral("/Config");
    QFile list(config + QStringLiteral("/Encoding.ini"));
    return QDir().mkpath(config) && list.open(QIODevice::WriteOnly)
        && list.write(body) == body.size() && list.flush();
}

inline CWinApp& app()
{
    static CWinApp* instance = [] {
        auto* made = new CWinApp(QStringLiteral("Orvella"));
        made->SetRegistryKey(QStringLiteral("Fennick\\Orvella\\3.2"));
        return made;
    }();
    return *instance;
}

// The application object with the tab template too, for tests that open tabs in a real frame.
// A test program uses either this or app(), never both.
inline CWinApp& appWithTabs()
{
    static CWinApp* instance = [] {
        auto* made = new CWinApp(QStringLiteral("Orvella"));
        made->SetRegistryKey(QStringLiteral("Fennick\\Orvella\\3.2"));
        made->AddDocTemplate(CMultiDocTemplate::Make<COrvDoc, CChildFrame, COrvView>(IDR_MAINFRAME));
        return made;
    }();
    return *instance;
}

// A main frame made and shown as start-up makes it, the application's main window while it
// lives; its tabs go with it.
class ShownFrame
{
public:
    ShownFrame()
    {
        frame = new CMainFrame;
        created = frame->LoadFrame(IDR_MAINFRAME);
        appWithTabs().m_pMainWnd = frame;
        // Wide enough for every control of the Navigate bar to show.
        frame->resize(1800, 900);
        frame->show();
        exposed = QTest::qWaitForWindowExposed(frame);
    }
    ~ShownFrame()
    {
        appWithTabs().m_pMainWnd = nullptr;
        if (!frame)
            return;
        for (CMDIChildWnd* child : frame->MDIGetChildren())
            child->DestroyWindow();
        delete frame;
    }

    COrvView* activeView() const { return dynamic_cast<COrvView*>(frame->GetActiveTabView()); }

    // The frame's close may have destroyed it already.
    QPointer<CMainFrame> frame;
    BOOL created = FALSE;
    bool exposed = false;
};

// A test's frame gone: its documents closed and the frame destroyed if it still stands, then
// the deletions it posted done. For test programs on app().
inline void destroyFrame(CMainFrame* frame)
{
    if (frame && !frame->IsDestroyed()) {
        app().CloseAllDocuments(FALSE);
        frame->DestroyWindow();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A frame whose bars fail on request.
class TestFrame : public CMainFrame
{
public:
    QString failBar;           // title of the bar that cannot be made
    UINT failResource = 0;     // toolbar resource that cannot be loaded

protected:
    orv::toolkit::CommandBar* CreateToolBar(const QString& title, UINT barId, orv::toolkit::BarPosition position) override
    {
        if (title == failBar)
            return nullptr;
        return CMainFrame::CreateToolBar(title, barId, position);
    }
    BOOL LoadToolBarResource(orv::toolkit::CommandBar* bar, UINT resourceId) override
    {
        if (resourceId == failResource)
            return FALSE;
        return CMainFrame::LoadToolBarResource(bar, resourceId);
    }
};

// Ids of a bar's controls in order.
inline QList<int> controlIds(const orv::toolkit::CommandBar* bar)
{
    QList<int> ids;
    for (const orv::toolkit::Control* control : bar->controls())
        ids << control->id();
    return ids;
}

// The start-up dialogs the frame has open.
inline QList<CStartupDlg*> openStartupDialogs(const CMainFrame& frame)
{
    QList<CStartupDlg*> open;
    for (CStartupDlg* dialog : frame.findChildren<CStartupDlg*>()) {
        if (dialog->isVisible())
            open << dialog;
    }
    return open;
}

// The first of them, or null.
inline CStartupDlg* openStartupDialog(const CMainFrame& frame)
{
    return openStartupDialogs(frame).value(0);
}

} // namespace mainframe_test
