#include "MisEdit.h"

#include "platform/framework/VirtualKeys.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

CMisEdit::CMisEdit(QWidget* parent) : QLineEdit(parent), CWnd(this) {}

CMisEdit::~CMisEdit() = default;

BOOL CMisEdit::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg && pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        MoveToNextControl();
        return TRUE;
    }
    return CWnd::PreTranslateMessage(pMsg);
}

void CMisEdit::keyPressEvent(QKeyEvent* event)
{
    // Without the application's pre-translation (a bare dialog) the key arrives here; it must
    // not reach the edit or the dialog's default button either way.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        MSG msg;
        msg.hwnd = this;
        msg.message = WM_KEYDOWN;
        msg.wParam = VK_RETURN;
        msg.event = event;
        if (PreTranslateMessage(&msg)) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void CMisEdit::MoveToNextControl()
{
    // What WM_NEXTDLGCTL (wParam 0) does in the dialog, done once the key has been dealt
    // with: the framework's dialogs have no handler of that message.
    QPointer<CMisEdit> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->focusNextChild();
    });
}
