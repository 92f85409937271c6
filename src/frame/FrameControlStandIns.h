#pragma once

// Stand-ins for the navigation controls the frame's control factory makes, until the search
// and find boxes and the command-bar list controls exist. Each tells which class it
// stands for, so the factory's table can be checked.

#include "platform/toolkit/ComboBoxControl.h"
#include "platform/toolkit/Control.h"

// A command-bar list control (CControlUrls, CControlBin, CControlFavoriteFolder,
// CControlSkins). Still missing: the run-time entries it expands into when its popup opens
// (tab history, closed tabs, favorites, skins); until then it shows nothing.
class CListControlStandIn : public orv::toolkit::Control
{
    Q_OBJECT
public:
    CListControlStandIn(int id, const char* standsFor);
    QString StandsFor() const { return m_standsFor; }

private:
    QString m_standsFor;
};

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
