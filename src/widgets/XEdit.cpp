/*
 * Provides the one-line editor that the list lays over a cell: the list constructs it with the
 * cell's current text, and Create places, fills and focuses it. Key and focus events become a
 * single message to the owner list. Enter and a focus loss both send the done message, and Esc
 * sends the cancel message. m_bReported lets only the first of these through, so the list never
 * handles the end of one edit twice.
 */
#include "XEdit.h"

#include "XListCtrl.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

CXEdit::CXEdit(QWidget* ownerList, const QString& startText)
    : QLineEdit(nullptr), CWnd(this), m_pOwnerList(ownerList), m_strStartText(startText)
{
    setFrame(false);
}

CXEdit::~CXEdit() = default;

BOOL CXEdit::Create(DWORD style, const CRect& rect, QWidget* parent, UINT id)
{
    setParent(parent);
    SetStyleValue(style);
    SetDlgCtrlID(id);
    // With no owner given, the parent window receives the reports.
    if (!m_pOwnerList)
        m_pOwnerList = parent;
    if (m_pOwnerList)
        setFont(m_pOwnerList->font());
    const DWORD align = style & (ES_CENTER | ES_RIGHT);
    // Center is tested before right, so a style with both bits set gives a centered edit.
    setAlignment((align & ES_CENTER ? Qt::AlignHCenter : (align & ES_RIGHT ? Qt::AlignRight : Qt::AlignLeft)) | Qt::AlignVCenter);
    setGeometry(rect.toQRect());
    setText(m_strStartText);
    selectAll();
    show();
    setFocus(Qt::OtherFocusReason);
    return TRUE;
}

void CXEdit::ReportToList(UINT message)
{
    if (m_bReported)
        return;
    m_bReported = true;
    if (m_pOwnerList && IsWindow(m_pOwnerList))
        ::SendMessage(m_pOwnerList, message);
}

void CXEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The key is accepted and not passed on, so Enter or Esc ends only the edit and goes no
        // further up to the list or its window.
        event->accept();
        ReportToList(WM_XEDIT_KILL_FOCUS);
        return;
    case Qt::Key_Escape:
        event->accept();
        ReportToList(WM_XEDIT_VK_ESCAPE);
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void CXEdit::focusOutEvent(QFocusEvent* event)
{
    // The base handler runs first, so the line edit's own focus state is updated before the list
    // is told and the edit is closed.
    QLineEdit::focusOutEvent(event);
    // The pop-up of the edit's own context menu takes the focus for a while without ending it.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    ReportToList(WM_XEDIT_KILL_FOCUS);
}

void CXEdit::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        CRect client = CRect::fromQRect(rect());
        // The fill reaches two pixels past the right edge; the part outside the widget is clipped.
        client.right += 2;
        FillSolidRect(painter, client, GetSysColor(COLOR_WINDOW));
    }
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    const CRect client = CRect::fromQRect(rect());
    // The frame runs one pixel outside the top and left; what lies outside the widget is clipped.
    FrameRect(painter, CRect(client.left - 1, client.top - 1, client.right + 2, client.bottom - 1),
              GetSysColor(COLOR_INACTIVECAPTION));
}
