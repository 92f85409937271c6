// The main frame's control factory: the program's own command-bar controls, by id.

#include "MainFrame.h"

#include "CommandIcons.h"

#include "navigation/ComboBoxFind.h"
#include "navigation/ComboBoxSearch.h"
#include "navigation/ComboBoxURL.h"
#include "navigation/FavoriteControls.h"
#include "navigation/ListControls.h"
#include "platform/os/KnownFolders.h"
#include "platform/os/PathNames.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/Control.h"
#include "platform/toolkit/ImageManager.h"
#include "videoview/ComboBoxSearchVideo.h"
#include "videoview/VideoControls.h"

using orv::toolkit::BarKind;
using orv::toolkit::CommandBar;
using orv::toolkit::Control;
using orv::toolkit::ControlCreation;
using orv::toolkit::ControlType;

// Names of the encoding menu items, in menu order: entry i belongs to the item with id
// ID_ENCODING_FIRST + i. BuildEncodingMenu clears it on every call, even one that then returns
// FALSE, so it only ever holds the latest menu's names.
QStringList g_Encodings;

namespace {

// Values handed to setFlags; the video search box ORs the two together.
constexpr int ControlFlag8 = 8;
constexpr int ControlFlag32 = 32;
// Style for the find-bar table rows that name no button style; it is passed to makeButton as it
// is.
constexpr int ButtonStyleNone = -1;

Control* makeButton(int id, int style)
{
    Control* button = orv::toolkit::CommandBars::createStandardControl(ControlType::Button, id, style);
    return button;
}

// A button whose popup bar holds one control.
Control* makeButtonPopupWith(int id, Control* content, int flags)
{
    Control* popup = orv::toolkit::CommandBars::createStandardControl(ControlType::ButtonPopup, id, orv::toolkit::ButtonAutomatic);
    // The flags go on the popup button itself; the inner control is not given them here.
    popup->setFlags(flags);
    popup->popupBar()->insertControl(content);
    return popup;
}

QString favoritesFolder()
{
    QString folder = orv::os::favoritesFolder();
    // Drops one trailing slash but leaves a lone slash whole: "a/Favorites/" becomes
    // "a/Favorites", while "/" stays "/" because its size is 1.
    if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

QString encodingListPath()
{
    const QString folder = orv::os::appDataFolder();
    // An empty app-data folder yields an empty path, which BuildEncodingMenu treats as having no
    // list. The folder is joined without a separator, so the file lands inside it only when the
    // folder text ends in one.
    return folder.isEmpty() ? QString() : orv::os::resolvePath(folder + QStringLiteral("Config/encoding.ini"));
}

} // namespace

// Reads the keys line0, line1 and onward from the [Encoding] section until the first empty value,
// so a missing key ends the list. Each "name,text" row becomes a button with the next consecutive
// id, and its name goes into g_Encodings. A row that makes no item marks a group break, applied
// only to a later item that follows an earlier one. Example: "-", "a,A", "x", ",B", "b,B" give A
// at ID_ENCODING_FIRST and B at ID_ENCODING_FIRST + 1 with a break before it, and g_Encodings
// becomes [a, b].
BOOL CMainFrame::BuildEncodingMenu(CommandBar* popup)
{
    g_Encodings.clear();
    const QString path = encodingListPath();
    if (!popup || path.isEmpty())
        return FALSE;
    UINT nextId = ID_ENCODING_FIRST;
    bool separatorPending = false;
    bool added = false;
    for (int n = 0;; ++n) {
        const QString line = GetPrivateProfileString(QStringLiteral("Encoding"), QStringLiteral("line%1").arg(n),
                                                     QString(), path);
        if (line.isEmpty())
            break;
        // Only the first comma splits the row, so the text may hold commas: "u, Unicode, 8" gives
        // the name "u" and the text "Unicode, 8".
        const int comma = line.indexOf(u',');
        if (comma < 0) {
            separatorPending = true;
            continue;
        }
        const QString name = line.left(comma).trimmed();
        const QString text = line.mid(comma + 1).trimmed();
        // A row that makes no item separates the items around it, like a row without a comma.
        if (name.isEmpty() || text.isEmpty()) {
            separatorPending = true;
            continue;
        }
        Control* item = popup->addControl(ControlType::Button, int(nextId), text);
        if (separatorPending && added)
            item->setBeginGroup(true);
        g_Encodings.append(name);
        separatorPending = false;
        added = true;
        ++nextId;
    }
    // TRUE only when at least one item was added; MakeEncodingPopup hides the control otherwise.
    return added ? TRUE : FALSE;
}

// Makes a button popup on a toolbar and a plain popup in a menu. It returns TRUE on every path, so
// both callers report the control as made; a null popup bar, an empty path or a list with no items
// gives a hidden control rather than a refusal.
BOOL CMainFrame::MakeEncodingPopup(ControlCreation& record)
{
    const ControlType type = record.toolBar ? ControlType::ButtonPopup : ControlType::Popup;
    Control* control = orv::toolkit::CommandBars::createStandardControl(type, record.id, orv::toolkit::ButtonAutomatic);
    CommandBar* popup = control->popupBar();
    if (BuildEncodingMenu(popup)) {
        // Appended after the encodings; it gets no g_Encodings entry, since only BuildEncodingMenu
        // appends there.
        popup->addControl(ControlType::Button, int(ID_ENCODING_AUTOSELECT), QStringLiteral("Auto Select"), 0);
        if (Control* first = popup->controlAt(1))
            first->setBeginGroup(true);
        control->setFlags(ControlFlag8);
    } else {
        control->setVisible(false);
    }
    if (record.toolBar)
        control->setHideFlag(orv::toolkit::HideCustomize, true);
    record.type = type;
    record.control = control;
    return TRUE;
}

// Returns 1 once it has filled record, either with a made control or only with a type and style,
// and 0 when it takes no part. The first switch serves toolbars and menus alike; after it, toolbar
// ids and menu ids are handled apart.
int CMainFrame::OnCreateControl(ControlCreation& record)
{
    const int id = record.id;

    // Rows that apply wherever the control is made.
    switch (id) {
    // These ids get the same custom control wherever they sit, so they are matched before the
    // toolbar test.
    case 32854:
        record.control = new CControlUrls(id);
        return 1;
    case 57548:
    case 57549:
        record.control = new CControlVideo(id);
        return 1;
    case 57585:
        record.control = new CControlVideoNav(id);
        return 1;
    case CControlRecentFiles::kFirst:
        record.control = new CControlRecentFiles(id);
        return 1;
    default:
        break;
    }

    if (record.toolBar) {
        // Checked before the bar tests below, so the encoding control is made even when record.bar
        // is null or is not a toolbar.
        if (id == int(ID_VIEW_ENCODING))
            return MakeEncodingPopup(record) ? 1 : 0;
        // Every other toolbar id needs a real toolbar and, case by case, one particular bar id; an
        // id placed on any other bar is refused with 0.
        if (!record.bar || record.bar->kind() != BarKind::ToolBar)
            return 0;
        const int barId = record.bar->barId();
        switch (id) {
        case 4010:
        case 700:
        case 701:
            if (barId != int(IDR_TOOLBAR_APPEARANCE))
                return 0;
            // No control is made here: only the type and the caption style are set in record.
            record.type = ControlType::SplitButtonPopup;
            record.buttonStyle = orv::toolkit::ButtonCaption;
            return 1;
        case 57041:
            if (barId != int(IDR_MAINFRAME) && barId != int(IDR_TOOLBAR_TABBAR))
                return 0;
            record.control = makeButtonPopupWith(id, new CControlBin(id), ControlFlag8);
            record.control->setWidth(20);
            record.type = ControlType::ButtonPopup;
            return 1;
        case 140:
        case 57584:
        case 57901:
        case 34019:
            if (barId != int(IDR_TOOLBAR_NAVIGATE))
                return 0;
            record.type = ControlType::SplitButtonPopup;
            return 1;
        case 32786:
        case 32795:
        case 32797:
        case 32798:
            if (barId != int(IDR_MAINFRAME))
                return 0;
            record.control = makeButton(id, orv::toolkit::ButtonAutomatic);
            record.control->setHideFlag(orv::toolkit::HideCustomize, true);
            record.type = ControlType::Button;
            return 1;
        case 32811:
            if (barId != int(IDR_TOOLBAR_NAVIGATE))
                return 0;
            record.control = makeButton(id, orv::toolkit::ButtonIcon);
            record.control->setWidth(36);
            record.type = ControlType::Button;
            return 1;
        case 32776:
        case 57579:
        case 32775:
        case 57578: {
            if (barId != int(IDR_TOOLBAR_NAVIGATE))
                return 0;
            // One case serves four ids: the two address boxes share their setup, and 32775 takes
            // its own branch; 57578 is the id left once the other three have returned.
            if (id == 32776 || id == 57579) {
                // The box loads its last-visited store as it is made; its list starts with the
                // system browser's typed addresses.
                CComboBoxURL* box = nullptr;
                if (id == 32776) {
                    box = new CComboBoxURL;
                    box->setWidth(150);
                    box->setFlags(ControlFlag32);
                } else {
                    box = new CComboBoxURLVideo;
                    box->setWidth(268);
                    box->setFlags(ControlFlag8);
                }
                box->setDropDownItemCount(CComboBoxURL::kMaxRows);
                box->LoadTypedUrls();
                record.control = box;
                record.type = ControlType::ComboBox;
                return 1;
            }
            if (id == 32775) {
                auto* search = new CComboBoxSearch;
                search->setWidth(260);
                search->setFlags(ControlFlag8);
                search->setStyle(5);
                search->setEditable(true);
                search->setDropDownWidth(577);
                record.control = search;
                record.type = ControlType::ComboBox;
                return 1;
            }
            // Its face shows this image until a site is chosen.
            orv::toolkit::ImageManager::shared().setIcon(CComboBoxSearchVideo::kPromptImage,
                                                         ResourceIcon(CComboBoxSearchVideo::kPromptImage), 16);
            auto* videoSearch = new CComboBoxSearchVideo;
            videoSearch->setWidth(320);
            videoSearch->setFlags(ControlFlag8 | ControlFlag32);
            videoSearch->setStyle(5);
            ::FillVideoSiteCombo(videoSearch, 0);
            videoSearch->setDropDownWidth(50);
            record.control = videoSearch;
            record.type = ControlType::ComboBox;
            return 1;
        }
        case 32773:
            if (barId != int(IDR_MAINFRAME))
                return 0;
            record.control = makeButtonPopupWith(id, new CControlFavoriteFolder(32815, favoritesFolder(), true), ControlFlag8);
            record.type = ControlType::ButtonPopup;
            return 1;
        default:
            break;
        }
        // Ids not matched above are looked for on the find bar only; on any other bar they are
        // refused.
        if (barId != int(IDR_TOOLBAR_FIND))
            return 0;
        struct FindRow
        {
            int id;
            int style;
            const char* caption;
        };
        // Static, so the table is built once; each row gives a button's style and, when not null,
        // its caption. Rows with a null caption get no setCaption call.
        static const FindRow findRows[] = {
            {49146, orv::toolkit::ButtonIcon, nullptr},
            {56004, ButtonStyleNone, nullptr},
            {49139, orv::toolkit::ButtonIconAndCaption, "&Next"},
            {49140, orv::toolkit::ButtonIconAndCaption, "&Previous"},
            {49141, orv::toolkit::ButtonIcon, "Hi&ghlight all"},
            {49142, orv::toolkit::ButtonCaption, "&Match case"},
            {49143, orv::toolkit::ButtonCaption, "Wh&ole word"},
            {49144, orv::toolkit::ButtonCaption, "Instant &search"},
            {49145, orv::toolkit::ButtonCaption, "&Clear selection"},
            {56005, ButtonStyleNone, nullptr},
            {56003, orv::toolkit::ButtonIconAndCaption, nullptr},
        };
        // 49138 has no table row: it is a find box reported as an Edit control, so it is checked
        // before the loop.
        if (id == 49138) {
            auto* find = new CComboBoxFind;
            find->setWidth(150);
            find->setFlags(ControlFlag8);
            find->setStyle(orv::toolkit::ButtonCaption);
            record.control = find;
            record.type = ControlType::Edit;
            return 1;
        }
        for (const FindRow& row : findRows) {
            if (row.id != id)
                continue;
            Control* button = makeButton(id, row.style);
            if (row.caption)
                button->setCaption(QString::fromLatin1(row.caption));
            // Per-id changes made after the table's style and caption: 56004 and 56005 start
            // disabled, and 56003 starts hidden.
            if (id == 56004 || id == 56005)
                button->setEnabled(false);
            if (id == 56003)
                button->setVisible(false);
            record.control = button;
            record.type = ControlType::Button;
            return 1;
        }
        // A find-bar id that matches no row is refused.
        return 0;
    }

    // Menu rows.
    switch (id) {
    // Reached only when record.toolBar is false. 32815 is also the id of the folder list held in
    // the 32773 toolbar popup, so both show the same favorites folder.
    case 32815:
        record.control = new CControlFavoriteFolder(id, favoritesFolder(), true);
        return 1;
    case 49031:
        record.control = new CControlSkins(id);
        return 1;
    case int(ID_VIEW_ENCODING):
        return MakeEncodingPopup(record) ? 1 : 0;
    default:
        return 0;
    }
}
