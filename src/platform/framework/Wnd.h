#pragma once

// The window role: a widget with a window procedure, message handlers by number, commands,
// timers, pre-translation of input and the dialog-control helpers. CWnd is a mix-in: the
// concrete classes pair it with their Qt widget (CView with QWidget, CDialog with QDialog...).

#include "CmdTarget.h"
#include "Messages.h"

#include <QHash>
#include <QPoint>
#include <QString>

#include <functional>

class QEvent;
class QWidget;
class CFrameWnd;

// Show commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_NORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_MAXIMIZE = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;
inline constexpr int SW_SHOWDEFAULT = 10;

// Window styles; kept as values on the window (GetStyle), few have an effect here.
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
// Frame styles: add the document title to the caption, before the application name.
inline constexpr DWORD FWS_ADDTOTITLE = 0x00008000;
inline constexpr DWORD FWS_PREFIXTITLE = 0x00004000;

// A message as pre-translation sees it: input is given with its Windows number (WM_KEYDOWN,
// WM_MOUSEMOVE...), the widget it is meant for and the Qt event behind it.
struct MSG
{
    QObject* hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    QPoint pt;          // screen position of the pointer
    QEvent* event = nullptr;
};

struct CREATESTRUCT
{
    QWidget* hwndParent = nullptr;
    DWORD style = 0;
    DWORD dwExStyle = 0;
    QString lpszName;
    QString lpszClass;
};
using LPCREATESTRUCT = CREATESTRUCT*;

class CWnd : public CCmdTarget, public CMessageReceiver
{
public:
    // self is the widget this window is (the concrete class passes this).
    explicit CWnd(QWidget* self);
    ~CWnd() override;

    QWidget* GetSafeHwnd() const { return m_widget; }
    // The window behind a widget handle, or null.
    static CWnd* FromHandle(const QObject* handle);

    // Message-map style handler for a message number (user, registered or system message);
    // it runs before the built-in handling of that number.
    void MapMessage(UINT message, std::function<LRESULT(WPARAM, LPARAM)> handler);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual void OnTimer(UINT_PTR nIDEvent);
    virtual void OnClose();
    virtual void OnDestroy();
    // Offered every input message for this window or a child before it is dispatched;
    // TRUE swallows it.
    virtual BOOL PreTranslateMessage(MSG* pMsg);

    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Ends the window: WM_DESTROY to it and then to its child windows, the application quits
    // when it was the main window, then PostNcDestroy (frames and views delete themselves there).
    virtual BOOL DestroyWindow();
    bool IsDestroyed() const { return m_bDestroyed; }
    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;
    void SetWindowText(const QString& text);
    QString GetWindowText() const;
    DWORD GetStyle() const { return m_dwStyle; }
    DWORD GetExStyle() const { return m_dwExStyle; }
    BOOL ModifyStyle(DWORD remove, DWORD add);
    BOOL ModifyStyleEx(DWORD remove, DWORD add);
    UINT GetDlgCtrlID() const;
    void SetDlgCtrlID(UINT id);

    // Controls by id: the descendant widget whose property "controlId" holds id.
    QWidget* GetDlgItem(int nID) const;
    void SetDlgItemText(int nID, const QString& text);
    QString GetDlgItemText(int nID) const;
    void CheckDlgButton(int nID, UINT nCheck);
    UINT IsDlgButtonChecked(int nID) const;

    int MessageBox(const QString& text, const QString& caption = QString(), UINT type = 0);

    // The nearest frame around this window (not this window itself).
    CFrameWnd* GetParentFrame() const;
    CWnd* GetParent() const;
    CWnd* GetTopLevelParent() const;

protected:
    // Called last by DestroyWindow; frames and views delete themselves here.
    virtual void PostNcDestroy();
    void SetStyleValue(DWORD style) { m_dwStyle = style; }
    void SetExStyleValue(DWORD exStyle) { m_dwExStyle = exStyle; }

private:
    void SendDestroyToChildren(QWidget* widget);

    QWidget* m_widget;
    QHash<UINT, std::function<LRESULT(WPARAM, LPARAM)>> m_messageHandlers;
    DWORD m_dwStyle = 0;
    DWORD m_dwExStyle = 0;
    bool m_bDestroyed = false;
};

// The property that holds a control's id in dialog templates and bars.
inline constexpr const char* kControlIdProperty = "controlId";

// The control with that id among the widget's descendants, or null.
QWidget* GetDlgItem(const QWidget* dialog, int nID);
// Check states of buttons.
inline constexpr UINT BST_UNCHECKED = 0;
inline constexpr UINT BST_CHECKED = 1;
inline constexpr UINT BST_INDETERMINATE = 2;
