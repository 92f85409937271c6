// The view's page commands: the control's own commands, clipboard, text size, encodings, the
// content switches, tab lock, closing the other tabs, the address on the clipboard, the home
// page, the thumbnail, dragging the page as a shortcut, and the context menu with its search
// entries.

#include "OrvView.h"

#include "BrowserViewHost.h"
#include "FlashHiding.h"
#include "FtpAddress.h"
#include "InternetOptionsDlg.h"
#include "OrvDoc.h"
#include "PageMenu.h"
#include "PageThumbnail.h"
#include "ViewSettings.h"

#include "settings/BrowserSettingsHelpers.h"
#include "settings/FrameSettings.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/WinApp.h"
#include "platform/os/KnownFolders.h"
#include "platform/toolkit/Control.h"
#include "platform/toolkit/LiteralText.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/webcontrol/HtmlDocument.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QAction>
#include <QClipboard>
#include <QDrag>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonValue>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>

using orv::webcontrol::EditCommand;

QList<ContextSearchEntry> COrvView::s_contextSearch;
QList<ContextSearchEngine> COrvView::s_contextEngines;

namespace {

constexpr UINT ID_PROPERTIES = 132;
constexpr UINT ID_SELECT_ALL = 133;
constexpr UINT ID_SAVE_AS = 57604;
constexpr UINT ID_PRINT = 57607;
constexpr UINT ID_PRINT_PREVIEW = 57609;
constexpr UINT ID_PRINT_SETUP = 57606;
constexpr UINT ID_FIND_DIALOG = 57636;
constexpr UINT ID_FIND_BAR = 49147;
constexpr UINT ID_PAGE_SOURCE = 147;
constexpr UINT ID_INTERNET_OPTIONS = 146;
constexpr UINT ID_COPY = 57634;
constexpr UINT ID_CUT = 57635;
constexpr UINT ID_PASTE = 57637;
constexpr UINT ID_SILENT = 57543;
constexpr UINT ID_NOTHING = 48829;
constexpr UINT ID_ADDRESS_BOX = 32776;
constexpr UINT ID_TEXT_SIZE_NEXT = 32787;
constexpr UINT ID_TEXT_SIZE_LARGEST = 32789;
constexpr UINT ID_TEXT_SIZE_SMALLEST = 32793;
constexpr UINT ID_LOCK_TAB = 32801;
constexpr UINT ID_ENABLE_IMAGES = 32836;
constexpr UINT ID_ENABLE_FLASH = 32829;
constexpr UINT ID_ENABLE_ANIMATIONS = 32830;
constexpr UINT ID_ENABLE_SOUNDS = 32831;
constexpr UINT ID_ENABLE_ACTIVEX = 32832;
constexpr UINT ID_ENABLE_SCRIPTS = 32833;
constexpr UINT ID_ENABLE_JAVA = 32834;
constexpr UINT ID_CLOSE_OTHERS = 32839;
constexpr UINT ID_COPY_URL = 32847;
constexpr UINT ID_SET_HOME_PAGE = 32851;
constexpr UINT ID_SAVE_THUMBNAIL = 720;
constexpr UINT ID_TAB_BROWSER = 34014;
constexpr UINT IDS_RESTART_NOTICE = 1014;
constexpr UINT IDS_SEARCH_LABEL = 577;
constexpr UINT IDS_SEARCH_ALL = 575;
// Longest address put on the clipboard.
constexpr int kMaxCopiedUrl = 999;

// The address is one the web engine downloads itself.
bool EngineFetches(const QString& link)
{
    const QString scheme = QUrl(link).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("file")
        || scheme == QLatin1String("data") || scheme == QLatin1String("blob");
}

QList<CView*> allViews()
{
    QList<CView*> views;
    if (CWinApp* app = AfxGetApp()) {
        for (CMultiDocTemplate* docTemplate : app->GetDocTemplates()) {
            for (CDocument* doc : docTemplate->GetDocuments())
                views << doc->GetViews();
        }
    }
    return views;
}

int documentCount()
{
    int count = 0;
    if (CWinApp* app = AfxGetApp()) {
        for (CMultiDocTemplate* docTemplate : app->GetDocTemplates())
            count += int(docTemplate->GetDocuments().size());
    }
    return count;
}

void restartNotice()
{
    AfxMessageBox(ResString(IDS_RESTART_NOTICE), MB_OK | MB_ICONINFORMATION);
}

// A content switch flipped; the notice when it needs a restart.
void toggle(int& setting, bool notice)
{
    setting = setting ? 0 : 1;
    if (notice)
        restartNotice();
}

} // namespace

void COrvView::MapPageCommands()
{
    // Commands the control carries out itself.
    MapCommand(ID_SELECT_ALL, [this] { m_pBrowser->ExecCommand(EditCommand::SelectAll); });
    MapCommand(ID_COPY, [this] { m_pBrowser->ExecCommand(EditCommand::Copy); });
    MapCommand(ID_CUT, [this] { m_pBrowser->ExecCommand(EditCommand::Cut); });
    MapCommand(ID_PASTE, [this] { m_pBrowser->ExecCommand(EditCommand::Paste); });
    MapUpdateCommandUI(ID_COPY, [this](CCmdUI* ui) { ui->Enable(m_pBrowser->QueryCommandEnabled(EditCommand::Copy)); });
    MapUpdateCommandUI(ID_CUT, [this](CCmdUI* ui) { ui->Enable(m_pBrowser->QueryCommandEnabled(EditCommand::Cut)); });
    MapUpdateCommandUI(ID_PASTE, [this](CCmdUI* ui) { ui->Enable(m_pBrowser->QueryCommandEnabled(EditCommand::Paste)); });
    // The control's Properties of the page.
    MapCommand(ID_PROPERTIES, [this] { m_pBrowser->ShowProperties(); });
    MapUpdateCommandUI(ID_PROPERTIES, [this](CCmdUI* ui) { ui->Enable(!m_pBrowser->LocationURL().isEmpty()); });
    // The system's internet options that this platform keeps.
    MapCommand(ID_INTERNET_OPTIONS, [this] {
        CInternetOptionsDlg dialog(m_pBrowser->LocationURL(), window());
        dialog.DoModal();
    });
    // The engine has no silent switch.
    MapCommand(ID_SILENT, [] {});
    MapCommand(ID_NOTHING, [] {});
    // The address box offers the page for dragging.
    MapNotify(orv::toolkit::NotifyDrag, ID_ADDRESS_BOX, [this](NMHDR*, LRESULT*) { DragPageShortcut(); });
    MapCommand(ID_SAVE_AS, [this] { OnSaveAs(); });
    MapCommand(ID_PRINT, [this] { OnPrint(); });
    MapCommand(ID_PRINT_PREVIEW, [this] { OnPrintPreview(); });
    MapCommand(ID_PRINT_SETUP, [this] { OnPrintSetup(); });
    // One print at a time in a view.
    for (UINT id : {ID_PRINT, ID_PRINT_PREVIEW, ID_PRINT_SETUP})
        MapUpdateCommandUI(id, [this](CCmdUI* ui) { ui->Enable(!IsPrinting()); });
    // The engine has no find dialog of its own: Find opens the program's find bar.
    MapCommand(ID_FIND_DIALOG, [] {
        if (CWnd* main = AfxGetMainWnd())
            main->SendMessage(WM_COMMAND, WPARAM(ID_FIND_BAR));
    });
    MapCommand(ID_PAGE_SOURCE, [this] {
        // The engine shows a page's source as a page of its own, in a new tab.
        CBrowserViewHost* host = BrowserViewHost();
        const QString location = m_pBrowser->LocationURL();
        if (host && !location.isEmpty())
            host->OpenUrlInTab(FALSE, QStringLiteral("view-source:") + location, FALSE, FALSE, g_Settings.AlwaysSwitch2NewTab);
    });

    // Text size.
    MapCommand(ID_TEXT_SIZE_NEXT, [this] {
        g_ViewSettings.FontSize = (g_ViewSettings.FontSize + 1) % 5;
        ApplyTextSize();
    });
    MapCommandRange(ID_TEXT_SIZE_LARGEST, ID_TEXT_SIZE_SMALLEST, [this](UINT id) {
        g_ViewSettings.FontSize = int(ID_TEXT_SIZE_SMALLEST - id);
        ApplyTextSize();
    });
    MapUpdateCommandUIRange(ID_TEXT_SIZE_LARGEST, ID_TEXT_SIZE_SMALLEST, [](CCmdUI* ui) {
        ui->SetCheck(int(ID_TEXT_SIZE_SMALLEST - ui->m_nID) == g_ViewSettings.FontSize ? 1 : 0);
    });

    // Encodings.
    MapCommandRange(ID_ENCODING_FIRST, ID_ENCODING_LAST, [this](UINT id) {
        CBrowserViewHost* host = BrowserViewHost();
        const QString name = host ? host->EncodingName(int(id - ID_ENCODING_FIRST)) : QString();
        if (name.isEmpty())
            return;
        m_strEncodingChosenFor = m_pBrowser->LocationURL();
        m_pBrowser->SetCharset(name);
        m_pBrowser->Refresh2(1);
        m_nEncodingId = int(id);
    });

    // Tab lock.
    MapCommand(ID_LOCK_TAB, [this] {
        m_bLocked = !m_bLocked;
        if (QWidget* main = AfxGetMainWnd() ? AfxGetMainWnd()->GetSafeHwnd() : nullptr)
            main->update();
    });
    MapUpdateCommandUI(ID_LOCK_TAB, [this](CCmdUI* ui) { ui->SetCheck(m_bLocked ? 1 : 0); });

    // Content switches.
    MapCommand(ID_ENABLE_IMAGES, [] {
        toggle(g_ViewSettings.EnableImages, true);
        RefreshAllViews();
    });
    MapCommand(ID_ENABLE_FLASH, [this] {
        toggle(g_ViewSettings.EnableFlashAnimations, true);
        if (!g_ViewSettings.EnableFlashAnimations)
            m_pBrowser->ExecScript(HideFlashScript());
        else
            RefreshAllViews();
    });
    MapCommand(ID_ENABLE_ANIMATIONS, [] { toggle(g_ViewSettings.EnableAnimations, true); });
    MapCommand(ID_ENABLE_SOUNDS, [] { toggle(g_ViewSettings.EnableSounds, false); });
    MapCommand(ID_ENABLE_ACTIVEX, [] { toggle(g_ViewSettings.EnableActiveX, true); });
    MapCommand(ID_ENABLE_SCRIPTS, [] { toggle(g_ViewSettings.EnableScripts, true); });
    MapCommand(ID_ENABLE_JAVA, [] { toggle(g_ViewSettings.EnableJava, true); });
    const struct
    {
        UINT id;
        int ViewSettings::*setting;
    } switches[] = {{ID_ENABLE_IMAGES, &ViewSettings::EnableImages},   {ID_ENABLE_FLASH, &ViewSettings::EnableFlashAnimations},
                    {ID_ENABLE_ANIMATIONS, &ViewSettings::EnableAnimations}, {ID_ENABLE_SOUNDS, &ViewSettings::EnableSounds},
                    {ID_ENABLE_ACTIVEX, &ViewSettings::EnableActiveX}, {ID_ENABLE_SCRIPTS, &ViewSettings::EnableScripts},
                    {ID_ENABLE_JAVA, &ViewSettings::EnableJava}};
    for (const auto& entry : switches) {
        const auto setting = entry.setting;
        MapUpdateCommandUI(entry.id, [setting](CCmdUI* ui) { ui->SetCheck(g_ViewSettings.*setting ? 1 : 0); });
    }

    // The other tabs.
    MapCommand(ID_CLOSE_OTHERS, [this] {
        QList<CDocument*> others;
        if (CWinApp* app = AfxGetApp()) {
            for (CMultiDocTemplate* docTemplate : app->GetDocTemplates()) {
                for (CDocument* doc : docTemplate->GetDocuments()) {
                    if (!doc->GetViews().contains(this))
                        others << doc;
                }
            }
        }
        for (CDocument* doc : others)
            doc->OnCloseDocument();
    });
    MapUpdateCommandUI(ID_CLOSE_OTHERS, [](CCmdUI* ui) { ui->Enable(documentCount() >= 2); });

    // The page's address.
    MapCommand(ID_COPY_URL, [this] { CopyUrlToClipboard(); });
    MapCommand(ID_SET_HOME_PAGE, [this] {
        const QString location = m_pBrowser->LocationURL();
        if (!location.isEmpty())
            SetIEStartPage(location);
    });
    MapCommand(ID_SAVE_THUMBNAIL, [this] { SaveThumbnailToFile(); });

    // Tab Browser belongs to the active view; the frame's own entry is reached only without a tab.
    MapCommand(ID_TAB_BROWSER, [] {
        if (CBrowserViewHost* host = BrowserViewHost())
            host->ShowQuickTabs();
    });

    // Context search.
    MapCommandRange(UINT(ID_CONTEXT_SEARCH_FIRST), UINT(ID_CONTEXT_SEARCH_ALL), [this](UINT id) { RunContextSearch(int(id)); });
    MapUpdateCommandUIRange(UINT(ID_CONTEXT_SEARCH_FIRST), UINT(ID_CONTEXT_SEARCH_ALL), [](CCmdUI* ui) { ui->Enable(TRUE); });
}

void COrvView::ApplyTextSize()
{
    if (m_pBrowser)
        m_pBrowser->SetTextSize(g_ViewSettings.FontSize);
}

void COrvView::RefreshAllViews()
{
    for (CView* view : allViews()) {
        if (auto* orvView = dynamic_cast<COrvView*>(view); orvView && orvView->GetBrowserApp()) {
            orvView->GetBrowserApp()->OnAmbientPropertyChange(-5512);
            orvView->ReloadPage();
        }
    }
}

void COrvView::SaveThumbnailToFile()
{
    // Named after the tab's caption, the page's title.
    CFrameWnd* frame = GetParentFrame();
    QString caption = frame ? frame->GetWindowText() : QString();
    if (caption.isEmpty())
        caption = m_strTitle;
    const QString proposed = TitleAsFileName(caption).left(260);
    // Never the program's working folder: a name typed alone is saved where the dialog shows.
    QFileDialog dialog(this, QString(), orv::os::picturesFolder());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("PNG file (*.png)"));
    dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString path = dialog.selectedFiles().constFirst();
    if (!path.contains(QLatin1String(".png")))
        path += QStringLiteral(".png");
    if (!m_pThumbnail || !m_pThumbnail->Capture() || !m_pThumbnail->SaveAsPng(path))
        AfxMessageBox(QStringLiteral("The thumbnail could not be saved to \"%1\".").arg(QDir::toNativeSeparators(path)),
                      MB_OK | MB_ICONERROR);
}

BOOL COrvView::CopyUrlToClipboard()
{
    const QString location = m_pBrowser ? m_pBrowser->LocationURL() : QString();
    if (location.isEmpty())
        return FALSE;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return FALSE;
    // Longer addresses are cut, as the fixed buffer did.
    clipboard->setText(location.left(kMaxCopiedUrl));
    return TRUE;
}

QString COrvView::WritePageShortcut()
{
    const QString folder = orv::os::privateTempFolder();
    COrvDoc* doc = GetOrvDoc();
    if (folder.isEmpty() || !doc)
        return QString();
    const QString path = folder + TitleAsFileName(m_strTitle) + QStringLiteral(".url");
    if (!WritePrivateProfileString(QStringLiteral("InternetShortcut"), QStringLiteral("URL"), doc->GetUrl(), path))
        return QString();
    return path;
}

QString COrvView::DragPageShortcut()
{
    // A drag is carried by the held button; begun without one, it would follow the pointer and
    // drop the shortcut wherever the next click lands.
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton))
        return QString();
    const QString path = WritePageShortcut();
    if (path.isEmpty())
        return QString();
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path)});
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction | Qt::LinkAction);
    return path;
}

// Context menu

bool COrvView::ShowContextMenu(orv::webcontrol::WebBrowser&, const orv::webcontrol::ContextMenuInfo& context)
{
    // No menu at all over the generated Video View page; elsewhere the menu of ours, shown once
    // the engine's event is over.
    if (m_bVideoView && m_bVideoPageShown)
        return true;
    QPointer<COrvView> self(this);
    QTimer::singleShot(0, this, [self, context] {
        if (self)
            self->ShowPageMenu(context);
    });
    return true;
}

void COrvView::ShowPageMenu(const orv::webcontrol::ContextMenuInfo& context)
{
    CBrowserViewHost* host = BrowserViewHost();
    s_contextEngines = host ? host->ContextSearchEngines() : QList<ContextSearchEngine>();
    QPointer<COrvView> self(this);
    auto build = [self, context](const QString& text) {
        if (!self)
            return;
        s_contextSearch = BuildContextSearch(text, s_contextEngines, ResString(IDS_SEARCH_LABEL));
        auto* menu = new QMenu(self);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const auto add = [&](int id, const QString& text, bool enabled = true) {
            QAction* action = menu->addAction(text);
            action->setData(id);
            action->setEnabled(enabled);
        };
        orv::webcontrol::WebBrowser* browser = self->GetBrowserApp();
        PageMenuState state;
        state.canGoBack = browser && browser->CanGoBack();
        state.canGoForward = browser && browser->CanGoForward();
        state.printing = self->IsPrinting();
        for (const PageMenuEntry& entry : PageMenuEntries(context, state)) {
            if (entry.kind == PageMenuEntry::Separator)
                menu->addSeparator();
            else if (entry.kind == PageMenuEntry::Command)
                add(entry.id, entry.text, entry.enabled);
            else
                self->AddEncodingMenu(*menu, entry.text);
        }
        if (!s_contextSearch.isEmpty()) {
            menu->addSeparator();
            // The page's text is shown as it is: an "&" in it is no mnemonic.
            for (const ContextSearchEntry& entry : std::as_const(s_contextSearch))
                add(entry.id, orv::toolkit::literalCaption(entry.label));
            if (s_contextSearch.size() > 1)
                add(ID_CONTEXT_SEARCH_ALL, ResString(IDS_SEARCH_ALL));
        }
        QObject::connect(menu, &QMenu::triggered, self, [self, context](QAction* action) {
            if (self)
                self->RunContextCommand(action->data().toInt(), context);
        });
        menu->popup(context.screenPos);
    };
    if (!context.selectedText.isEmpty() || !m_pBrowser) {
        build(context.selectedText);
        return;
    }
    // The word under the pointer.
    m_pBrowser->Document().Call(
        QStringLiteral("var r = document.caretRangeFromPoint ? document.caretRangeFromPoint(arguments[0], arguments[1]) : null;"
                       "if (!r || r.startContainer.nodeType !== 3) return '';"
                       "var t = r.startContainer.data, s = r.startOffset, e = s;"
                       "while (s > 0 && /\\w/.test(t[s - 1])) --s;"
                       "while (e < t.length && /\\w/.test(t[e])) ++e;"
                       "return t.substring(s, e);"),
        QJsonArray{context.clientPos.x(), context.clientPos.y()},
        [build](const QJsonValue& value) { build(value.toString()); });
}

void COrvView::AddEncodingMenu(QMenu& menu, const QString& text)
{
    // The encoding menu of the menu bar, with the same checks.
    CBrowserViewHost* host = BrowserViewHost();
    const QList<EncodingMenuEntry> encodings = host ? host->EncodingMenuEntries() : QList<EncodingMenuEntry>();
    if (encodings.isEmpty())
        return;
    QMenu* encodingMenu = menu.addMenu(text);
    CCmdTarget* router = dynamic_cast<CCmdTarget*>(AfxGetMainWnd());
    for (const EncodingMenuEntry& entry : encodings) {
        if (entry.beginGroup)
            encodingMenu->addSeparator();
        QAction* action = encodingMenu->addAction(entry.text);
        action->setData(entry.id);
        CCmdUI state;
        state.m_nID = UINT(entry.id);
        state.DoUpdate(router ? router : this, FALSE);
        action->setCheckable(state.m_check.has_value());
        action->setChecked(state.m_check.value_or(0) == 1);
        action->setEnabled(state.m_enabled.value_or(true));
    }
}

void COrvView::RunContextCommand(int id, const orv::webcontrol::ContextMenuInfo& context)
{
    // Every entry acts on the element the menu is for, also when the keys opened it for the
    // focused link: never on the link under the pointer that the status bar names.
    const QString link = context.linkUrl.toString();
    CBrowserViewHost* host = BrowserViewHost();
    if (id >= ID_CONTEXT_SEARCH_FIRST && id <= ID_CONTEXT_SEARCH_ALL) {
        SendMessage(WM_COMMAND, WPARAM(id));
        return;
    }
    switch (id) {
    case ID_SAVE_LINK_TARGET:
        SaveLinkTarget(link);
        return;
    case ID_OPEN_LINK_NEW_WINDOW:
        if (host && !link.isEmpty())
            host->OpenUrlInTab(FALSE, link, FALSE, FALSE, g_Settings.AlwaysSwitch2NewTab);
        return;
    case ID_OPEN_LINK_OWN_WINDOW: {
        // No window can show an ftp: link.
        const QString address = link;
        if (IsFtpAddress(address)) {
            QPointer<COrvView> self(this);
            QTimer::singleShot(0, this, [self, address] {
                if (self)
                    TakeFtpAddress(self, address);
            });
        } else if (host && !address.isEmpty()) {
            host->OpenInNewWindow(address);
        }
        return;
    }
    case ID_OPEN_LINK:
        // Followed in this page as a click on it is.
        if (m_pBrowser)
            m_pBrowser->ExecCommand(EditCommand::OpenLink);
        return;
    case ID_SAVE_IMAGE:
    case ID_COPY_IMAGE:
        if (m_pBrowser)
            m_pBrowser->ExecCommand(id == ID_SAVE_IMAGE ? EditCommand::SaveImage : EditCommand::CopyImage);
        return;
    case ID_COPY_SHORTCUT: {
        // The link's address; a picture alone gives its own.
        const QUrl address = context.kind == orv::webcontrol::ContextMenuInfo::Anchor ? context.linkUrl : context.mediaUrl;
        if (QClipboard* clipboard = QGuiApplication::clipboard(); clipboard && !address.isEmpty())
            clipboard->setText(address.toString());
        return;
    }
    case ID_ADD_LINK_TO_FAVORITES: {
        const QString title = context.linkText.simplified();
        if (host && !context.linkUrl.isEmpty())
            host->AddFavorite(context.linkUrl.toString(), title.isEmpty() ? context.linkUrl.toString() : title);
        return;
    }
    case ID_PAGE_MENU_UNDO:
        if (m_pBrowser)
            m_pBrowser->ExecCommand(EditCommand::Undo);
        return;
    case ID_PAGE_MENU_DELETE:
        if (m_pBrowser)
            m_pBrowser->ExecCommand(EditCommand::Delete);
        return;
    default:
        break;
    }
    // Encodings go the way of the menu bar's: Auto Select is the frame's, the others this view's.
    if (id >= int(ID_ENCODING_AUTOSELECT) && id <= int(ID_ENCODING_LAST)) {
        if (CWnd* main = AfxGetMainWnd())
            main->SendMessage(WM_COMMAND, WPARAM(id));
        return;
    }
    // The others go the way of the menu bar's: this view first, then the frame (Add to
    // Favorites is the frame's).
    CWnd* main = AfxGetMainWnd();
    if (id > 0 && main && IsActiveTabView())
        main->SendMessage(WM_COMMAND, WPARAM(id));
    else if (id > 0)
        SendMessage(WM_COMMAND, WPARAM(id));
}

void COrvView::SaveLinkTarget(const QString& link)
{
    if (link.isEmpty())
        return;
    if (IsFtpAddress(link)) {
        TakeFtpAddress(this, link);
        return;
    }
    // The queue takes links only while the Download Manager is in use; otherwise the engine's
    // own download asks where to save and shows its window, never nothing at all.
    if (g_Settings.DownloadsUseDM) {
        if (CBrowserViewHost* host = BrowserViewHost())
            host->QueueDownload(link, QString());
    } else if (!EngineFetches(link)) {
        // The engine's download would drop the address without a word: the user is told, and
        // the page stays.
        TellAddressCannotBeFetched(this, link);
    } else if (m_pBrowser) {
        m_pBrowser->DownloadLink(link);
    }
}

void COrvView::RunContextSearch(int id)
{
    CBrowserViewHost* host = BrowserViewHost();
    if (!host)
        return;
    for (const ContextSearchEntry& entry : std::as_const(s_contextSearch)) {
        if (id != ID_CONTEXT_SEARCH_ALL && entry.id != id)
            continue;
        if (entry.engine < 0 || entry.engine >= s_contextEngines.size())
            continue;
        host->OpenUrlInTab(FALSE, ContextSearchAddress(s_contextEngines.at(entry.engine), entry.text), FALSE, FALSE,
                           g_Settings.AlwaysSwitch2NewTab);
    }
}
