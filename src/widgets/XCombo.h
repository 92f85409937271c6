#pragma once

// The drop-down list the extended list control lays over a cell with choices. It reports once
// to the list: done (an entry picked, Enter, or losing the focus) or cancelled (Esc).

#include "AdvComboBox.h"

class CXCombo : public CAdvComboBox
{
    Q_OBJECT
public:
    explicit CXCombo(QWidget* ownerList);
    ~CXCombo() override;

    QPointer<QWidget> m_pOwnerList;
    bool m_bReported = false;

protected:
    void OnComboEscape() override;
    void OnComboComplete() override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void report(UINT message);
};
