#pragma once

// The child frame of one tab.
//
// Stand-in: the framework's child frame with the activate-on-first-show flag. Still missing: the
// caption-less window, its paint and activation handling and the tab workspace integration.

#include "platform/framework/FrameWnd.h"

class CChildFrame : public CMDIChildWnd
{
public:
    CChildFrame();
    ~CChildFrame() override;

    // 1 after construction; OpenUrlInTab stores its activate argument here.
    BOOL m_bActivateOnFirstShow = TRUE;
};
