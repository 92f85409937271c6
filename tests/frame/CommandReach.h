#pragma once

// Reaching commands as a user does: a menu bar entry (its menu about to show, so its update
// handlers run, then the entry clicked), a key of the shortcut table, a menu the frame tracks
// answered by the test, and the modal dialog a command opens.

#include "MainFrameFixture.h"
#include "TestEnvironment.h"

#include "frame/MainFrame.h"
#include "platform/framework/CmdUI.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/Control.h"
#include "platform/toolkit/ShortcutManager.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QLineEdit>
#include <QFileDialog>

#include <functional>
#include <memory>

namespace commandreach {

// A frame whose tracked menus are answered by the test: the entry with the answer's id when the
// menu holds it, else nothing. Each menu's ids are kept, and the menu is shown to `watch`.
class MenuFrame : public CMainFrame
{
public:
    int answer = 0;
    QList<QList<int>> shown;
    std::function<void(QMenu*)> watch;
    // Set, the menus are shown as the program shows them, to whoever closes them.
    bool tracksForReal = false;
    int TrackMenuCommand(orv::toolkit::CommandBar* menu, const QPoint& screenPos) override
    {
        if (tracksForReal)
            return CMainFrame::TrackMenuCommand(menu, screenPos);
        QList<int> ids;
        if (orv::toolkit::CommandBar* popup = menu->controlAt(0) ? menu->controlAt(0)->popupBar() : nullptr) {
            for (int i = 0; i < popup->controlCount(); ++i)
                ids << popup->controlAt(i)->id();
            if (watch && popup->menu())
                watch(popup->menu());
        }
        shown.append(ids);
        return ids.contains(answer) ? answer : 0;
    }
};

// The test program's application object: the one it made, else the test kit's with the tabs.
inline CWinApp& app() { return AfxGetApp() ? *AfxGetApp() : mainframe_test::appWithTabs(); }

// A MenuFrame made and shown as start-up makes it, the application's main window while it lives.
class Run
{
public:
    Run()
    {
        frame = new MenuFrame;
        created = frame->LoadFrame(IDR_MAINFRAME);
        app().m_pMainWnd = frame;
        frame->resize(1800, 900);
        frame->show();
        frame->activateWindow();
        exposed = QTest::qWaitForWindowExposed(frame);
    }
    ~Run()
    {
        app().m_pMainWnd = nullptr;
        if (!frame)
            return;
        for (CMDIChildWnd* child : frame->MDIGetChildren())
            child->DestroyWindow();
        delete frame;
    }
    QPointer<MenuFrame> frame;
    BOOL created = FALSE;
    bool exposed = false;
};

// The menu bar's entry for the command: its menus are about to show (update handlers run), then
// it is clicked when enabled. False when there is no such entry or it is disabled.
inline bool clickMenuEntry(CMainFrame* frame, int id)
{
    orv::toolkit::CommandBar* bar = frame->GetCommandBars()->menuBar();
    orv::toolkit::Control* control = bar ? bar->findControl(id, true) : nullptr;
    QAction* action = control ? control->action() : nullptr;
    if (!action)
        return false;
    for (QObject* holder : action->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(holder))
            emit menu->aboutToShow();
    }
    if (!action->isEnabled() || !action->isVisible())
        return false;
    action->trigger();
    return true;
}

// The command's key, as the shortcut table installed it in the window.
inline bool pressKeyOf(CMainFrame* frame, int id)
{
    QAction* action = frame->GetCommandBars()->shortcuts()->actionFor(id);
    if (!action || action->shortcut().isEmpty())
        return false;
    // Keys reach the active window; a window that opened and closed may have taken that.
    frame->activateWindow();
    if (!QTest::qWaitForWindowActive(frame, 2000))
        return false;
    const QKeyCombination keys = action->shortcut()[0];
    QWidget* target = QApplication::focusWidget() && QApplication::focusWidget()->window() == frame
                          ? QApplication::focusWidget()
                          : static_cast<QWidget*>(frame);
    QTest::keyClick(target, keys.key(), keys.keyboardModifiers());
    return true;
}

// What the update handlers say of the command, routed from the frame.
struct State
{
    bool enabled = true;
    int check = -1;
};
inline State stateOf(CCmdTarget* target, UINT id)
{
    CCmdUI ui;
    ui.m_nID = id;
    ui.DoUpdate(target, TRUE);
    return {ui.m_enabled.value_or(true), ui.m_check.value_or(-1)};
}

// Acts on the first modal dialog of type D that opens within the time, from inside its loop.
template <class D>
class DialogAnswer
{
public:
    // `ready` holds the answer back until the dialog has finished coming up: an answer given
    // while it is still being shown (a preview drawing its pages) would leave its run waiting.
    explicit DialogAnswer(std::function<void(D*)> act, int timeoutMs = orvtest::kSlowWorkMs,
                          std::function<bool(D*)> ready = {})
        : m_act(std::move(act))
    {
        m_clock.start();
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this, timeoutMs, ready] {
            if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
                dialog && dialog->isVisible() && (!ready || ready(dialog))) {
                m_timer.stop();
                m_seen = true;
                m_act(dialog);
            } else if (m_clock.elapsed() > timeoutMs) {
                m_timer.stop();
                // A dialog that never became ready is closed unanswered, so the test fails
                // instead of waiting on it for good.
                if (auto* late = qobject_cast<D*>(QApplication::activeModalWidget()))
                    static_cast<QDialog*>(late)->reject();
            }
        });
        m_timer.start();
    }
    bool seen() const { return m_seen; }

private:
    std::function<void(D*)> m_act;
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_seen = false;
};

// Types a full path into a save dialog's name field, as a user does. selectFile() leaves the
// field alone once it has the keyboard, which on a busy machine it may already have.
inline void typeFileName(QFileDialog* dialog, const QString& path)
{
    if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        edit->setText(path);
    else
        dialog->selectFile(path);
}

} // namespace commandreach
