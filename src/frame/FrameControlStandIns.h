#pragma once

// Stand-ins for the navigation controls the frame's control factory makes, until they exist.
// Each tells which class it stands for, so the factory's table can be checked.

#include "platform/toolkit/ComboBoxControl.h"
#include "platform/toolkit/Control.h"

// A combo box of the bars (CComboBoxSearch, CComboBoxSearchVideo, CComboBoxFind). Still
// missing: the search engines, find in page, and every key and drop-button behaviour of its
// own; Enter and picking an entry only execute the control.
class CComboStandIn : public orv::toolkit::ComboBoxControl
{
    Q_OBJECT
public:
    CComboStandIn(int id, const char* standsFor);
    QString StandsFor() const { return m_standsFor; }

private:
    QString m_standsFor;
};
