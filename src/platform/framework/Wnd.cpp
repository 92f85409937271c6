/*
 * Implements the window role on top of a Qt widget. WindowProc sends a message first to a handler
 * registered with MapMessage, then to the built-in cases (commands, notifications, timers, close,
 * destroy), and last to DefWindowProc. Commands and notifications both end in OnCmdMsg; a command
 * without a control first gets an update pass that can block it. DestroyWindow runs once per
 * window: it sends WM_DESTROY down the widget tree, quits when the window is the main window, and
 * ends in PostNcDestroy. The dialog-control helpers find descendants by their "controlId" property
 * and read or write them according to their widget class.
 */
#include "Wnd.h"

#include "CmdUI.h"
#include "FrameWnd.h"
#include "MessageBox.h"
#include "WinApp.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

CWnd::CWnd(QWidget* self) : CMessageReceiver(self), m_widget(self)
{
}

CWnd::~CWnd()
{
    // A main window deleted without DestroyWindow must not stay the application's main window.
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this)
        app->m_pMainWnd = nullptr;
}

CWnd* CWnd::FromHandle(const QObject* handle)
{
    // The cast yields null when the receiver found for the object is not a CWnd.
    return dynamic_cast<CWnd*>(CMessageReceiver::FromObject(handle));
}

void CWnd::MapMessage(UINT message, std::function<LRESULT(WPARAM, LPARAM)> handler)
{
    // insert replaces any handler already mapped to that number, so the last mapping wins.
    m_messageHandlers.insert(message, std::move(handler));
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A mapped handler's result is final: the built-in cases and DefWindowProc are not reached for
    // that number.
    if (const auto it = m_messageHandlers.constFind(message); it != m_messageHandlers.constEnd())
        return it.value()(wParam, lParam);
    switch (message) {
    case WM_COMMAND:
        if (OnCommand(wParam, lParam))
            return 0;
        break;
    case WM_NOTIFY: {
        LRESULT result = 0;
        if (OnNotify(wParam, lParam, &result))
            return result;
        break;
    }
    case WM_TIMER:
        // Timer, close and destroy always return 0 without reaching DefWindowProc.
        OnTimer(UINT_PTR(wParam));
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_DESTROY:
        OnDestroy();
        return 0;
    default:
        break;
    }
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT, WPARAM, LPARAM)
{
    return 0;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Example: wParam MAKEWPARAM(100, BN_CLICKED) gives nID 100 and nCode 0.
    const UINT nID = LOWORD(wParam);
    int nCode = HIWORD(wParam);
    if (lParam == 0) {
        // From a menu, an accelerator or a poster: a command that has become disabled since
        // its entry was shown does not run.
        nCode = CN_COMMAND;
        CCmdUI state;
        state.m_nID = nID;
        OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &state, nullptr);
        // Only an explicit FALSE blocks the command; when no update handler sets the state,
        // m_enabled stays empty and the command runs.
        if (state.m_enabled.has_value() && !*state.m_enabled)
            return TRUE;
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // lParam carries the NMHDR pointer; a zero lParam is reported as unhandled.
    if (!header)
        return FALSE;
    AFX_NOTIFY notify{pResult, header};
    // Notifications take the same OnCmdMsg route as commands; the AFX_NOTIFY carries pResult so a
    // handler can set the value WindowProc returns.
    return OnCmdMsg(UINT(header->idFrom), NotifyCode(header->code), &notify, nullptr);
}

void CWnd::OnTimer(UINT_PTR)
{
}

void CWnd::OnClose()
{
    // Closing destroys the window by default; an override that does not call this keeps the window
    // open.
    DestroyWindow();
}

void CWnd::OnDestroy()
{
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessage(m_widget, message, wParam, lParam);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessage(m_widget, message, wParam, lParam);
}

void CWnd::SendDestroyToChildren(QWidget* widget)
{
    // Depth-first walk; widgets without a CWnd are still descended through, so windows nested
    // under plain widgets get WM_DESTROY too.
    for (QObject* child : widget->children()) {
        auto* childWidget = qobject_cast<QWidget*>(child);
        if (!childWidget)
            continue;
        if (CWnd* wnd = FromHandle(childWidget); wnd && !wnd->m_bDestroyed) {
            // Marked before the message so a later DestroyWindow on that child returns FALSE
            // instead of sending WM_DESTROY again.
            wnd->m_bDestroyed = true;
            wnd->SendMessage(WM_DESTROY);
        }
        SendDestroyToChildren(childWidget);
    }
}

BOOL CWnd::DestroyWindow()
{
    // A second call does nothing and returns FALSE, so PostNcDestroy runs at most once.
    if (m_bDestroyed)
        return FALSE;
    // Set before WM_DESTROY so a handler that calls DestroyWindow again returns at once.
    m_bDestroyed = true;
    m_widget->hide();
    // The window gets WM_DESTROY before its children.
    SendMessage(WM_DESTROY);
    SendDestroyToChildren(m_widget);
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
        AfxPostQuitMessage(0);
    }
    // Last step: frames and views delete themselves here, so nothing after it may touch members.
    PostNcDestroy();
    return TRUE;
}

void CWnd::PostNcDestroy()
{
}

BOOL CWnd::ShowWindow(int nCmdShow)
{
    // The answer is the visibility before the call.
    const BOOL wasVisible = m_widget->isVisible();
    // Only a top-level widget can be minimized or maximized; a child is simply shown.
    const bool topLevel = m_widget->isWindow();
    switch (nCmdShow) {
    case SW_HIDE:
        m_widget->hide();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        topLevel ? m_widget->showMinimized() : m_widget->show();
        break;
    case SW_SHOWMAXIMIZED:
        topLevel ? m_widget->showMaximized() : m_widget->show();
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        topLevel ? m_widget->showNormal() : m_widget->show();
        break;
    // Other commands, such as SW_SHOW or SW_SHOWNA, just show the widget.
    default:
        m_widget->show();
        break;
    }
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const
{
    return m_widget->isVisible();
}

void CWnd::SetWindowText(const QString& text)
{
    m_widget->setWindowTitle(text);
}

QString CWnd::GetWindowText() const
{
    return m_widget->windowTitle();
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add)
{
    const DWORD old = m_dwStyle;
    // Removal comes before addition, so a bit in both ends set. Example: 0x00CF0000 with remove
    // 0x00040000 gives 0x00CB0000 and TRUE.
    m_dwStyle = (m_dwStyle & ~remove) | add;
    return old != m_dwStyle;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add)
{
    const DWORD old = m_dwExStyle;
    m_dwExStyle = (m_dwExStyle & ~remove) | add;
    return old != m_dwExStyle;
}

UINT CWnd::GetDlgCtrlID() const
{
    // A widget without the property gives 0.
    return m_widget->property(kControlIdProperty).toUInt();
}

void CWnd::SetDlgCtrlID(UINT id)
{
    m_widget->setProperty(kControlIdProperty, id);
}

QWidget* GetDlgItem(const QWidget* dialog, int nID)
{
    if (!dialog)
        return nullptr;
    // findChildren searches all descendants; with duplicate ids the first in its order wins, and
    // isValid keeps widgets without an id from matching.
    const QList<QWidget*> children = dialog->findChildren<QWidget*>();
    for (QWidget* child : children) {
        const QVariant id = child->property(kControlIdProperty);
        if (id.isValid() && id.toInt() == nID)
            return child;
    }
    return nullptr;
}

QWidget* CWnd::GetDlgItem(int nID) const
{
    return ::GetDlgItem(m_widget, nID);
}

void CWnd::SetDlgItemText(int nID, const QString& text)
{
    QWidget* item = GetDlgItem(nID);
    // QCheckBox is tested through QAbstractButton here. A combo box that is not editable fails its
    // test and ends at the last branch, which sets its window title.
    if (auto* edit = qobject_cast<QLineEdit*>(item))
        edit->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(item)) {
        // A static control shows its text as it stands; a label made for a link says so itself.
        if (label->textFormat() == Qt::AutoText)
            label->setTextFormat(Qt::PlainText);
        label->setText(text);
    }
    else if (auto* button = qobject_cast<QAbstractButton*>(item))
        button->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(item); combo && combo->isEditable())
        combo->setEditText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(item))
        plain->setPlainText(text);
    else if (auto* rich = qobject_cast<QTextEdit*>(item))
        rich->setPlainText(text);
    else if (item)
        item->setWindowTitle(text);
}

QString CWnd::GetDlgItemText(int nID) const
{
    QWidget* item = GetDlgItem(nID);
    if (auto* edit = qobject_cast<QLineEdit*>(item))
        return edit->text();
    if (auto* label = qobject_cast<QLabel*>(item))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(item))
        return button->text();
    // Any combo box, editable or not, answers with its current text.
    if (auto* combo = qobject_cast<QComboBox*>(item))
        return combo->currentText();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(item))
        return plain->toPlainText();
    if (auto* rich = qobject_cast<QTextEdit*>(item))
        return rich->toPlainText();
    return item ? item->windowTitle() : QString();
}

void CWnd::CheckDlgButton(int nID, UINT nCheck)
{
    if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(nID))) {
        // BST_INDETERMINATE gives partially checked, any other nonzero value checked.
        box->setCheckState(nCheck == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                       : nCheck ? Qt::Checked : Qt::Unchecked);
    } else if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(nID))) {
        // Other buttons are made checkable so the state holds; BST_INDETERMINATE counts as checked
        // for them.
        button->setCheckable(true);
        button->setChecked(nCheck != BST_UNCHECKED);
    }
}

UINT CWnd::IsDlgButtonChecked(int nID) const
{
    if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(nID))) {
        switch (box->checkState()) {
        case Qt::Checked: return BST_CHECKED;
        case Qt::PartiallyChecked: return BST_INDETERMINATE;
        default: return BST_UNCHECKED;
        }
    }
    auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(nID));
    // A missing id or a widget that is not a button reads as BST_UNCHECKED.
    return button && button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

int CWnd::MessageBox(const QString& text, const QString& caption, UINT type)
{
    return ::MessageBox(m_widget, text, caption, type);
}

CFrameWnd* CWnd::GetParentFrame() const
{
    // The search starts at the parent, so the window itself is never returned, and widgets without
    // a CWnd are skipped.
    for (QWidget* w = m_widget->parentWidget(); w; w = w->parentWidget()) {
        if (auto* frame = dynamic_cast<CFrameWnd*>(FromHandle(w)))
            return frame;
    }
    return nullptr;
}

CWnd* CWnd::GetParent() const
{
    for (QWidget* w = m_widget->parentWidget(); w; w = w->parentWidget()) {
        if (CWnd* wnd = FromHandle(w))
            return wnd;
    }
    return nullptr;
}

CWnd* CWnd::GetTopLevelParent() const
{
    CWnd* top = FromHandle(m_widget->window());
    // Falls back to this window when the top-level widget has no CWnd.
    return top ? top : const_cast<CWnd*>(this);
}
