#pragma once

#include "platform/Win32Types.h"
#include "platform/toolkit/StatusBar.h"
#include "updates/UpdateFlags.h"

#include <QIcon>
#include <QString>

#include <array>

// 1 when the system browser's version is 7 or later (read by the zoom commands).
extern BYTE g_bBrowserVersion7;
// Whether an internet connection was found at start: g_bInternetConnected of the update flags.

// The main frame's status bar with its twelve panes: the page's status text, the load progress
// and the icon panes that show the active tab's state.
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
    // Stores the percent; only the progress pane follows a change.
    void SetProgress(int percent);
    // The active tab's security zone 0 to 4, or another value when it cannot be found.
    int GetZone();
    // The display name and icon of zone 0 to 4.
    void LoadZoneInfo(int index);
    // Whether the progress pane shows now: 0 < percent <= 99 while the active page loads or a
    // capture runs.
    bool IsProgressShown() const;
    // The icon-theme names of the bar's images and zone icons.
    static QList<const char*> ThemeIconNames();

    int GetProgress() const { return m_nProgress; }
    QString ZoneName(int zone) const { return zone >= 0 && zone < 5 ? m_zoneNames[size_t(zone)] : QString(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void RegisterImages();
    orv::toolkit::StatusBarPane* AddIconPane(int id, int image, UINT tooltipId);
    void UpdateProgressPane();

    std::array<QString, 5> m_zoneNames;
    std::array<QIcon, 5> m_zoneIcons;
    int m_nProgress = 0;
};
