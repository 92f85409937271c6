#pragma once

// The child frame of one tab: a caption-less child window that the tabbed workspace shows as a
// tab. It keeps the main window's caption in step with the active tab and hands the program's
// own messages to its view.

#include "platform/framework/FrameWnd.h"

// 1 while tabs are shown in the tabbed workspace, 0 while they are free child windows.
extern BOOL g_bTabbedWorkspace;

// The toolkit's query for a tab's tooltip text.
inline constexpr UINT WM_TAB_TOOLTIP_QUERY = 10347;

class CChildFrame : public CMDIChildWnd
{
public:
    CChildFrame();
    ~CChildFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void ActivateFrame(int nCmdShow = -1) override;
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;

    // Writes the main window's caption when this frame shows the active tab.
    void UpdateMainCaption();

    // 1 after construction; OpenUrlInTab stores its activate argument here, and a page that
    // opens a tab in the background stores 0.
    BOOL m_bActivateOnFirstShow = TRUE;

private:
    QString m_strTooltipUrl; // the address the last tooltip query answered with
};
