/*
 * Serves the running frame's local message channel. The listener is a QObject child of the frame.
 * Every request goes to OnRequest, which ignores the payload bytes: forwarded opens pass through
 * the frame's own message routing, and a restore request brings the window forward. Each step
 * emits a test report, with the tab counts from before and after the open and the address of the
 * tab in front.
 */
#include "HandOverListener.h"

#include "MainFrame.h"
#include "view/OrvDoc.h"
#include "process/SingleInstance.h"

#include "platform/framework/View.h"

#include <QApplication>

CHandOverListener::CHandOverListener(CMainFrame* frame)
    : QObject(frame)
    , m_frame(frame)
{
    m_server.setHandler([this](UINT message, WPARAM wParam, const QByteArray&) { return OnRequest(message, wParam); });
    connect(&m_server, &orv::os::LocalMessageServer::listeningStarted, this,
            [] { handover::ReportForTests(QStringLiteral("frame listening 1")); });
}

CHandOverListener::~CHandOverListener() { Close(); }

bool CHandOverListener::Listen()
{
    const bool listening = m_server.listen(handover::kMainWindowClass);
    handover::ReportForTests(QStringLiteral("frame listening %1").arg(listening ? 1 : 0));
    return listening;
}

void CHandOverListener::Close() { m_server.close(); }

LRESULT CHandOverListener::OnRequest(UINT message, WPARAM wParam)
{
    if (message == handover::UM_OPEN_FORWARDED) {
        const int tabsBefore = m_frame->GetTabCount();
        const LRESULT result = m_frame->SendMessage(handover::UM_OPEN_FORWARDED, wParam, 0);
        // The counts bracket the synchronous SendMessage, so the report shows how many tabs the
        // forwarded open added.
        handover::ReportForTests(QStringLiteral("opened %1 tabs %2 -> %3").arg(result).arg(tabsBefore).arg(m_frame->GetTabCount()));
        if (CView* view = m_frame->GetActiveTabView()) {
            if (auto* document = dynamic_cast<COrvDoc*>(view->GetDocument()))
                handover::ReportForTests(QStringLiteral("address ") + document->GetUrl());
        }
        return result;
    }
    if (message == handover::kRestoreAndRaiseRequest) {
        RestoreAndRaiseWindow(m_frame);
        handover::ReportForTests(QStringLiteral("raised"));
        return 1;
    }
    // Any other message answers 0.
    return 0;
}

void RestoreAndRaiseWindow(QWidget* window)
{
    if (!window)
        return;
    // Back to the state it had before it was minimised (a maximised window stays maximised).
    if (window->isMinimized()) {
        // Only the minimised bit is cleared, so a window that was maximised comes back maximised.
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
    }
    // The active modal dialog is raised in the window's place, so it does not stay hidden behind
    // the frame.
    QWidget* front = QApplication::activeModalWidget();
    if (!front)
        front = window;
    front->raise();
    front->activateWindow();
}
