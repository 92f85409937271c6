#include "XCombo.h"

#include "XListCtrl.h"

#include <QApplication>
#include <QFocusEvent>

CXCombo::CXCombo(QWidget* ownerList) : CAdvComboBox(ownerList), m_pOwnerList(ownerList)
{
}

CXCombo::~CXCombo() = default;

void CXCombo::report(UINT message)
{
    // The first request ends the edit: a focus loss that follows Esc (or the other way round)
    // never queues a second, contrary one.
    if (m_bReported)
        return;
    m_bReported = true;
    if (m_pOwnerList && IsWindow(m_pOwnerList))
        ::SendMessage(m_pOwnerList, message);
}

void CXCombo::OnComboEscape()
{
    report(WM_XCOMBOLIST_VK_ESCAPE);
}

void CXCombo::OnComboComplete()
{
    report(WM_XCOMBOLIST_COMPLETE);
}

void CXCombo::focusOutEvent(QFocusEvent* event)
{
    // Losing the focus applies the choice, unless the focus went into the own drop-down.
    QWidget::focusOutEvent(event);
    m_bFocused = false;
    update();
    QWidget* now = QApplication::focusWidget();
    if (GetDropWnd() && ((now && now->window() == GetDropWnd()) || QApplication::activeWindow() == GetDropWnd()))
        return;
    // Reported after the event that took the focus: a click on the list outside its rows
    // cancels first, and only the first request counts.
    QMetaObject::invokeMethod(this, [this] { report(WM_XCOMBOLIST_COMPLETE); }, Qt::QueuedConnection);
}
