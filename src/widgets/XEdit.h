#pragma once

// The one-line edit box the extended list control lays over an editable cell. It reports once
// to the list: done (Enter or losing the focus) or cancelled (Esc).

#include "SysColors.h"
#include "platform/framework/Wnd.h"

#include <QLineEdit>
#include <QPointer>

// Edit styles.
inline constexpr DWORD ES_LEFT = 0x0000;
inline constexpr DWORD ES_CENTER = 0x0001;
inline constexpr DWORD ES_RIGHT = 0x0002;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;

class CXEdit : public QLineEdit, public CWnd
{
    Q_OBJECT
public:
    CXEdit(QWidget* ownerList, const QString& startText);
    ~CXEdit() override;

    // Makes the edit a visible child at the rectangle, fills it, selects all and takes the focus.
    BOOL Create(DWORD style, const CRect& rect, QWidget* parent, UINT id);
    // Sends the message to the owner list; only the first report of the edit's life goes out.
    void ReportToList(UINT message);

    QPointer<QWidget> m_pOwnerList;
    QString m_strStartText;
    bool m_bReported = false;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
