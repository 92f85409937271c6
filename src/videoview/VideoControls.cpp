#include "VideoControls.h"

#include "platform/toolkit/ComboBoxControl.h"

CControlVideo::CControlVideo(int id) : Control(orv::toolkit::ControlType::Button, id)
{
    setVisible(false);
}

CControlVideoNav::CControlVideoNav(int id) : Control(orv::toolkit::ControlType::Button, id)
{
    setVisible(false);
}

void FillVideoSiteCombo(orv::toolkit::ComboBoxControl* box, int /*category*/)
{
    if (!box)
        return;
    box->resetContent();
    box->setDropDownItemCount(box->count());
}
