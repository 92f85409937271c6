#pragma once

// Command-bar list controls: each stands in a menu for a list that changes at run time and
// expands into one temporary entry per list item when its menu is about to show.

#include "platform/toolkit/ListControl.h"

#include <QIcon>
#include <QList>
#include <QPair>
#include <QStringList>

// What the lists come from, given by the main frame.
class CListControlHost
{
public:
    virtual ~CListControlHost() = default;
    virtual QStringList ClosedTabUrls() const = 0;
    // The active tab's own address history and its position; false without an active tab.
    virtual bool ActiveTabHistory(QStringList* urls, int* current) const = 0;
    // The feeds of the active tab's page (title, address), found again now; false without an
    // active tab.
    virtual bool ActiveTabFeeds(QList<QPair<QString, QString>>* feeds) = 0;
};

void SetListControlHost(CListControlHost* host);
CListControlHost* GetListControlHost();

// Closed tabs: "&Empty URL Trash Can" (33101), then one entry per closed address (33102 + i).
class CControlBin : public orv::toolkit::ListControl
{
    Q_OBJECT
public:
    static constexpr int kFirst = 33101;
    static constexpr int kLast = 33200;
    explicit CControlBin(int id = 57041) : ListControl(id) { setVisible(false); }
    void beforePopupShown() override;
};

// The active tab's history: one entry per address (33001 + i), the current one ticked.
class CControlUrls : public orv::toolkit::ListControl
{
    Q_OBJECT
public:
    static constexpr int kFirst = 33001;
    static constexpr int kLast = 33100;
    explicit CControlUrls(int id = 32854) : ListControl(id) { setVisible(false); }
    void beforePopupShown() override;
};

// The feeds of the active tab's page (33301 + i), or a disabled "No RSS" (33301).
class CControlRSS : public orv::toolkit::ListControl
{
    Q_OBJECT
public:
    static constexpr int kFirst = 33301;
    static constexpr int kLast = 33399;
    explicit CControlRSS(int id = 1003) : ListControl(id) { setVisible(false); }
    void beforePopupShown() override;
};

// The skins listed in "themes.ini" of the Config folder (800 + n), appended at the end; without
// any, this control stays as the greyed "(no skins found)".
class CControlSkins : public orv::toolkit::ListControl
{
    Q_OBJECT
public:
    static constexpr int kFirst = 800;
    static constexpr int kLast = 899;
    explicit CControlSkins(int id = 49031) : ListControl(id) { setVisible(false); }
    void beforePopupShown() override;

private:
    void showNoSkins(bool none);
};

// The framework's recent-file list (57616 + i, "&1 path"...); without files this control stays
// as the disabled "Recent File".
class CControlRecentFiles : public orv::toolkit::ListControl
{
    Q_OBJECT
public:
    static constexpr int kFirst = 57616;
    static constexpr int kLast = 57631;
    explicit CControlRecentFiles(int id = kFirst) : ListControl(id) {}
    void beforePopupShown() override;
};
