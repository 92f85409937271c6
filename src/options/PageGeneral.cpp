/*
 * Builds the General and Tabs pages of the Options dialog and moves their settings between each
 * page's int members and its widgets. Each constructor hands COptionsPage a setup function that
 * lays out check boxes and radio buttons tagged with control ids. DoDataExchange then walks a
 * table that pairs each check-box id with a pointer to its member, and a list of radio ids for
 * each choice, reading the widgets when saving and writing them when loading. OnInitDialog loads
 * the widgets from the members before the page is shown. The General page also edits the address
 * history through its COptionsHost, and its add-on check boxes write flags from NewAddons.h on
 * each click rather than through DoDataExchange.
 */
#include "PageGeneral.h"

#include "addons/NewAddons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace optionsui;

namespace {
// One check-box setting: a control id and a pointer to the int member it stores to. Each table
// fills only the pointer for its own page and leaves the other one null.
struct CheckSetting
{
    int id;
    int CPageGeneral::*general;
    int CPageTabs::*tabs;
};

// The ids must match those that setupGeneral passes to AddCheck; an id with no matching button
// makes exchangeCheck skip that setting without notice.
const QList<CheckSetting>& generalChecks()
{
    static const QList<CheckSetting> checks{
        {1002, &CPageGeneral::ConfirmExit, nullptr},
        {1003, &CPageGeneral::ConfirmCloseAll, nullptr},
        {1004, &CPageGeneral::OneInstance, nullptr},
        {1013, &CPageGeneral::RestoreWindowPos, nullptr},
        {1005, &CPageGeneral::DeleteURLsOnExit, nullptr},
        {41033, &CPageGeneral::TypingSearch, nullptr},
        {41034, &CPageGeneral::TestDefaultWebBrowser, nullptr},
        {41035, &CPageGeneral::StartupVideoView, nullptr},
        {41037, &CPageGeneral::PromptVideoView, nullptr},
        {41038, &CPageGeneral::PromptVideoView2, nullptr},
    };
    return checks;
}

// Id 1002 is also used on the General page; each lookup is told which page to search.
const QList<CheckSetting>& tabsChecks()
{
    static const QList<CheckSetting> checks{
        {1002, nullptr, &CPageTabs::AlwaysSwitch2NewTab},
        {1033, nullptr, &CPageTabs::OpenOnlyFirstHomePage},
        {1034, nullptr, &CPageTabs::OpenHomePageInstead},
        {1035, nullptr, &CPageTabs::ShowWebpageSnapshotTooltip},
        {1036, nullptr, &CPageTabs::ShowTabAnimation},
    };
    return checks;
}

// An add-on flag is not a page member, so DoDataExchange never touches it. The constructor writes
// it on each click, and OnInitDialog loads the box from it.
struct AddonSwitch
{
    int id;
    bool* value;
};

const QList<AddonSwitch>& addonSwitches()
{
    static const QList<AddonSwitch> switches{
        {41032, &bShowStartup},
        {41031, &bPromptNewAddons},
        {48832, &bPromptUnstableAddons},
        {50079, &bShowAddonsLoading},
    };
    return switches;
}

// The loop indexes StartupIds() by the position in startupTexts, so both lists must keep the same
// length (five). Button i then stands for Startup value i.
void setupGeneral(QDialog* page)
{
    auto* layout = new QVBoxLayout(page);
    auto* confirm = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    AddCheck(page, left, 1002, QStringLiteral("Confirmation on &Exit"));
    AddCheck(page, left, 1003, QStringLiteral("Confirmation on &Close All"));
    AddCheck(page, left, 1004, QStringLiteral("Run Only &One Instance"));
    AddCheck(page, left, 1013, QStringLiteral("&Restore Window Position"));
    auto* startup = new QGroupBox(QStringLiteral("Startup"), page);
    auto* startupLayout = new QVBoxLayout(startup);
    const QStringList startupTexts{QStringLiteral("Open &Blank"), QStringLiteral("Open &Home"),
                                   QStringLiteral("Resume &Last Visited Pages"),
                                   QStringLiteral("Don't Open &any Window"), QStringLiteral("&Google search engine")};
    for (int i = 0; i < startupTexts.size(); ++i)
        AddRadio(startup, startupLayout, CPageGeneral::StartupIds()[i], startupTexts[i]);
    right->addWidget(startup);
    confirm->addLayout(left);
    confirm->addLayout(right);
    layout->addLayout(confirm);

    auto* history = new QGroupBox(QStringLiteral("Browser History"), page);
    auto* historyLayout = new QHBoxLayout(history);
    auto* list = new QComboBox(history);
    // The combo box gets its id directly, because no helper is used to add it; HistoryList finds
    // it by kHistoryListId.
    list->setProperty(kControlIdProperty, CPageGeneral::kHistoryListId);
    historyLayout->addWidget(list, 1);
    auto* historyButtons = new QVBoxLayout;
    AddCheck(history, historyButtons, 1005, QStringLiteral("&Delete on Exit"));
    auto* del = new QPushButton(QStringLiteral("Delete"), history);
    del->setProperty(kControlIdProperty, CPageGeneral::kDeleteId);
    historyButtons->addWidget(del);
    auto* delAll = new QPushButton(QStringLiteral("Delete All"), history);
    delAll->setProperty(kControlIdProperty, CPageGeneral::kDeleteAllId);
    historyButtons->addWidget(delAll);
    historyLayout->addLayout(historyButtons);
    layout->addWidget(history);

    AddCheck(page, layout, 41033, QStringLiteral("Search for te&xt when I start typing"));
    AddCheck(page, layout, 41034, QStringLiteral("Tell me if Orvella is not the default &web browser"));
    // These four ids are the add-on switches from addonSwitches(); generalChecks() has no entry
    // for them.
    AddCheck(page, layout, 41032, QStringLiteral("&Show startup dialog (Browser View)"));
    AddCheck(page, layout, 41031, QStringLiteral("&Prompt when new add-ons are detected"));
    AddCheck(page, layout, 48832, QStringLiteral("Prompt to disable &unstable add-ons"));
    AddCheck(page, layout, 50079, QStringLiteral("Show add-ons loadin&g screen"));
    AddCheck(page, layout, 41035, QStringLiteral("Show welco&me dialog (Video View)"));
    AddCheck(page, layout, 41037, QStringLiteral("Prompt when &Video View is shown on start"));
    AddCheck(page, layout, 41038, QStringLiteral("Prompt when Remove Noise is enabled"));
    layout->addStretch();
}

// Each radio group takes its ids in list order, so a button's position in PopupIds, LinkIds or
// PositionIds is the value stored for it.
void setupTabs(QDialog* page)
{
    auto* layout = new QVBoxLayout(page);
    AddCheck(page, layout, 1002, QStringLiteral("&Always switch to new tabs when they are created"));
    AddCheck(page, layout, 1033, QStringLiteral("&Open only the first home page when Orvella starts"));
    AddCheck(page, layout, 1034, QStringLiteral("O&pen home page for new tabs instead of a blank page"));
    auto* popups = new QGroupBox(QStringLiteral("Pop-ups (depends on the \"Run Only One Instance\" option)"), page);
    auto* popupLayout = new QVBoxLayout(popups);
    AddRadio(popups, popupLayout, CPageTabs::PopupIds()[0], QStringLiteral("Al&ways open pop-ups in new tab"));
    AddRadio(popups, popupLayout, CPageTabs::PopupIds()[1], QStringLiteral("A&lways open pop-ups in a new window"));
    layout->addWidget(popups);
    auto* links = new QGroupBox(
        QStringLiteral("Open links from other applications in (depends on the \"Run Only One Instance\" option)"), page);
    auto* linkLayout = new QVBoxLayout(links);
    AddRadio(links, linkLayout, CPageTabs::LinkIds()[0], QStringLiteral("A new w&indow"));
    AddRadio(links, linkLayout, CPageTabs::LinkIds()[1], QStringLiteral("A new ta&b in the current window"));
    AddRadio(links, linkLayout, CPageTabs::LinkIds()[2], QStringLiteral("The cu&rrent tab or window"));
    layout->addWidget(links);
    auto* position = new QGroupBox(QStringLiteral("Tabs Bar"), page);
    auto* positionLayout = new QVBoxLayout(position);
    AddRadio(position, positionLayout, CPageTabs::PositionIds()[0], QStringLiteral("Docking at Top"));
    AddRadio(position, positionLayout, CPageTabs::PositionIds()[1], QStringLiteral("Docking at Bottom"));
    layout->addWidget(position);
    AddCheck(page, layout, 1035, QStringLiteral("Show tab thumbnail previe&ws"));
    AddCheck(page, layout, 1036, QStringLiteral("Show tab &animated icon whilst web pages load"));
    layout->addStretch();
}

// Saving stores 1 or 0. Loading checks the box for any non-zero value, so a stored 2 shows as
// checked and is saved back as 1. When the control is missing, the value is left untouched.
void exchangeCheck(QWidget* page, int id, int& value, bool save)
{
    QAbstractButton* box = Button(page, id);
    if (!box)
        return;
    if (save)
        value = box->isChecked() ? 1 : 0;
    else
        box->setChecked(value != 0);
}

// Loading selects the button whose index is value. Saving stores the index of the checked button:
// with LinkIds {1043, 1044, 1045} and 1044 checked, value becomes 1.
void exchangeRadio(QWidget* page, const QList<int>& ids, int& value, bool save)
{
    if (!save) {
        CheckIndex(page, ids, value);
        return;
    }
    // No button chosen leaves the value as it was.
    const int index = CheckedIndex(page, ids);
    if (index >= 0)
        value = index;
}
} // namespace

// General

const QList<int>& CPageGeneral::StartupIds()
{
    // 1011 is the history list, so the fifth button takes the next free id.
    static const QList<int> ids{1007, 1008, 1009, 1010, 1014};
    return ids;
}

// Each lambda captures its own flag pointer and id by value, so each switch writes only its own
// flag. The flag changes on every click, not on OK.
CPageGeneral::CPageGeneral(COptionsHost* host, QWidget* parent)
    : COptionsPage(IDD, &setupGeneral, parent), m_host(host)
{
    MapCommand(kDeleteId, [this] { OnDelete(); });
    MapCommand(kDeleteAllId, [this] { OnDeleteAll(); });
    for (const AddonSwitch& addon : addonSwitches()) {
        bool* value = addon.value;
        const int id = addon.id;
        MapCommand(id, [this, value, id] {
            if (QAbstractButton* box = Button(this, id))
                *value = box->isChecked();
        });
    }
}

QComboBox* CPageGeneral::HistoryList() const
{
    return qobject_cast<QComboBox*>(GetDlgItem(kHistoryListId));
}

// Saving never refuses anything here, so the result is always true.
bool CPageGeneral::DoDataExchange(bool save)
{
    for (const CheckSetting& check : generalChecks())
        exchangeCheck(this, check.id, this->*check.general, save);
    exchangeRadio(this, StartupIds(), Startup, save);
    return true;
}

BOOL CPageGeneral::OnInitDialog()
{
    DoDataExchange(false);
    // The list is filled only when there is a host and it has a Browser View address box;
    // otherwise it stays empty and Delete finds nothing to remove. The first address is selected,
    // and an empty list gets index -1.
    if (QComboBox* list = HistoryList(); list && m_host && m_host->HasAddressBox()) {
        list->addItems(m_host->AddressHistory());
        list->setCurrentIndex(list->count() > 0 ? 0 : -1);
    }
    // This runs after DoDataExchange because the exchange does not cover the add-on boxes.
    for (const AddonSwitch& addon : addonSwitches()) {
        if (QAbstractButton* box = Button(this, addon.id))
            box->setChecked(*addon.value);
    }
    return TRUE;
}

// The address is removed from the host's stores first and then from the list. The selection stays
// at the same index, or moves to the new last item: with three items, removing index 2 leaves a
// count of 2 and selects index 1. Removing the only item leaves -1.
void CPageGeneral::OnDelete()
{
    QComboBox* list = HistoryList();
    if (!list)
        return;
    const int index = list->currentIndex();
    if (index < 0)
        return;
    const QString address = list->itemText(index);
    if (m_host)
        m_host->RemoveAddress(address);
    list->removeItem(index);
    list->setCurrentIndex(index < list->count() ? index : list->count() - 1);
}

// The list and both of the host's stores are cleared on the click, not when OK is pressed.
void CPageGeneral::OnDeleteAll()
{
    if (QComboBox* list = HistoryList())
        list->clear();
    if (m_host)
        m_host->DeleteAllAddresses();
}

void CPageGeneral::OnOK()
{
    // Deletions already reached the address boxes by value when they were made; rewriting the
    // boxes from this list would drop the addresses tabs added while the dialog was open.
    COptionsPage::OnOK();
}

// Tabs

const QList<int>& CPageTabs::PopupIds()
{
    static const QList<int> ids{1041, 1042};
    return ids;
}

const QList<int>& CPageTabs::LinkIds()
{
    static const QList<int> ids{1043, 1044, 1045};
    return ids;
}

const QList<int>& CPageTabs::PositionIds()
{
    static const QList<int> ids{1005, 1006};
    return ids;
}

// The Tabs page has no host; it only exchanges its members.
CPageTabs::CPageTabs(QWidget* parent) : COptionsPage(IDD, &setupTabs, parent)
{
}

BOOL CPageTabs::OnInitDialog()
{
    DoDataExchange(false);
    return TRUE;
}

// TabsAtBottom follows the order of PositionIds: 0 for the top button, 1 for the bottom one.
bool CPageTabs::DoDataExchange(bool save)
{
    for (const CheckSetting& check : tabsChecks())
        exchangeCheck(this, check.id, this->*check.tabs, save);
    exchangeRadio(this, PopupIds(), OpenPopups, save);
    exchangeRadio(this, LinkIds(), OpenLinks, save);
    exchangeRadio(this, PositionIds(), TabsAtBottom, save);
    return true;
}
