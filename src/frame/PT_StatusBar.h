#pragma once

#include "platform/Win32Types.h"
#include "platform/toolkit/StatusBar.h"

// The main frame's status bar with its twelve panes.
//
// Least form: the panes exist by position with their ids, widths, margins, images and
// tooltips. Still missing: the browser-version flag, progress reports and the pane drawing
// rules, the refresh of the icon panes from the active tab, the security-zone lookup and the
// zoom text.
class CPT_StatusBar : public orv::toolkit::StatusBar
{
    Q_OBJECT
public:
    explicit CPT_StatusBar(QWidget* parent = nullptr);
    ~CPT_StatusBar() override;

    // Called once by the frame's creation after the indicators are set.
    void SetupPanes();

    int GetProgress() const { return m_nProgress; }

private:
    void RegisterImages();
    orv::toolkit::StatusBarPane* AddIconPane(int id, int image, UINT tooltipId);

    int m_nProgress = 0;
};
