/*
 * Constructs the bar combo box and keeps, as a QString, the class name passed in for StandsFor.
 */
#include "FrameControlStandIns.h"

CComboStandIn::CComboStandIn(int id, const char* standsFor)
    : ComboBoxControl(id)
    , m_standsFor(QString::fromLatin1(standsFor))
{
}
