#pragma once

#include "platform/framework/Dialog.h"

class QSpinBox;

// Asks for a zoom percentage (template 55186). The caller sets `percentage` before DoModal and
// reads it after OK.
class CPT_CustomZoom : public CDialog
{
public:
    explicit CPT_CustomZoom(QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    // Reads the edit into percentage: true when it holds an integer from 5 to 1000, otherwise
    // the framework's message is shown and the edit keeps the focus.
    bool UpdateData();

    int percentage = 0;
    QSpinBox* m_spin = nullptr;
};
