#pragma once

#include "platform/framework/Wnd.h"

#include <QLineEdit>

class QKeyEvent;

// An edit box in which Enter moves to the next control of its dialog instead of pressing the
// dialog's default button.
class CMisEdit : public QLineEdit, public CWnd
{
public:
    explicit CMisEdit(QWidget* parent = nullptr);
    ~CMisEdit() override;

    // Enter (WM_KEYDOWN with VK_RETURN) moves the focus to the next control and is eaten.
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void MoveToNextControl();
};
