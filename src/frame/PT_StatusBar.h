#pragma once

#include "platform/Win32Types.h"
#include "platform/toolkit/StatusBar.h"

// The main frame's status bar with its twelve panes.
//
// Least form: the panes exist by position with their ids, widths, margins, images and
// tooltips; RefreshPanes brings the pop-up blocker, privacy, certificate and Safety Filter panes
// in line with the active tab. Still missing: the browser-version flag, progress reports and the
// pane drawing rules, the security-zone lookup and the zoom text.
class CPT_StatusBar : public orv::toolkit::StatusBar
{
    Q_OBJECT
public:
    explicit CPT_StatusBar(QWidget* parent = nullptr);
    ~CPT_StatusBar() override;

    // Called once by the frame's creation after the indicators are set.
    void SetupPanes();
    // The icon panes follow the active tab; only while the bar is shown and a tab is active.
    void RefreshPanes();

    int GetProgress() const { return m_nProgress; }

private:
    void RegisterImages();
    orv::toolkit::StatusBarPane* AddIconPane(int id, int image, UINT tooltipId);

    int m_nProgress = 0;
};
