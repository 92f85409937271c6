#include "FrameControlStandIns.h"

CListControlStandIn::CListControlStandIn(int id, const char* standsFor)
    : Control(orv::toolkit::ControlType::Button, id)
    , m_standsFor(QString::fromLatin1(standsFor))
{
    // A list control is never shown itself; its entries would be.
    setVisible(false);
}

CComboStandIn::CComboStandIn(int id, const char* standsFor)
    : ComboBoxControl(id)
    , m_standsFor(QString::fromLatin1(standsFor))
{
}
