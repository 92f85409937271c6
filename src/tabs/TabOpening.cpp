#include "TabOpening.h"

#include "settings/BrowserSettingsHelpers.h"
#include "ChildFrame.h"
#include "settings/FrameSettings.h"
#include "view/OrvDoc.h"

#include "platform/framework/DocTemplate.h"
#include "platform/framework/WinApp.h"
#include "platform/os/UnaskedWindows.h"
#include "platform/toolkit/ComboBoxControl.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/ImageManager.h"
#include "view/FtpAddress.h"
#include "view/OrvView.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace {

CMDIFrameWnd* mainFrame()
{
    return dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
}

template<class Box>
Box* findCombo(int id)
{
    CMDIFrameWnd* frame = mainFrame();
    if (!frame)
        return nullptr;
    const auto bars = frame->findChildren<orv::toolkit::CommandBars*>();
    for (orv::toolkit::CommandBars* commandBars : bars) {
        for (orv::toolkit::Control* control : commandBars->controls(id)) {
            if (auto* combo = qobject_cast<Box*>(control))
                return combo;
        }
    }
    return nullptr;
}

COrvView* activeView(CMDIFrameWnd* frame)
{
    CMDIChildWnd* child = frame ? frame->MDIGetActive() : nullptr;
    return child ? dynamic_cast<COrvView*>(child->GetActiveView()) : nullptr;
}

// A new tab from the application's one document template.
COrvView* makeTab(CMDIFrameWnd* frame, BOOL bActivate)
{
    CWinApp* app = AfxGetApp();
    if (!app || app->GetDocTemplates().isEmpty() || !frame)
        return nullptr;
    CMultiDocTemplate* docTemplate = app->GetDocTemplates().first();
    CDocument* doc = docTemplate->CreateNewDocument();
    if (!doc)
        return nullptr;
    // The document must outlive a frame that fails half-way.
    const BOOL autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = FALSE;
    CMDIChildWnd* child = docTemplate->CreateNewFrame(doc, frame);
    doc->m_bAutoDelete = autoDelete;
    if (!child) {
        delete doc;
        return nullptr;
    }
    doc->OnNewDocument();
    if (auto* childFrame = dynamic_cast<CChildFrame*>(child))
        childFrame->m_bActivateOnFirstShow = bActivate;
    docTemplate->InitialUpdateFrame(child, doc, bActivate);
    auto* view = dynamic_cast<COrvView*>(child->GetActiveView());
    if (!view) {
        child->DestroyWindow();
        return nullptr;
    }
    // A free window opened behind the others is shown; a tab opened in the background stays
    // hidden behind the shown one until it is chosen (shown, its page would be drawn and run as
    // a visible page).
    if (!bActivate && !g_bTabbedWorkspace)
        child->ShowWindow(SW_SHOWNOACTIVATE);
    return view;
}

void resetSafety(COrvView* view)
{
    view->m_nPhishingState = -1;
    view->m_strSecurityLabel.clear();
}

} // namespace

COrvView* OpenUrlInTab(BOOL bReuse, const QString& address, BOOL bGoHome, BOOL bBlank, BOOL bActivate)
{
    g_bOpeningTab = 1;
    // Cleared on every return, a failed tab creation included.
    struct OpeningFlag { ~OpeningFlag() { g_bOpeningTab = 0; } } openingFlag;

    CMDIFrameWnd* frame = mainFrame();
    if (bReuse && (!frame || frame->MDIGetChildren().isEmpty()))
        bReuse = FALSE;
    COrvView* view = bReuse ? activeView(frame) : nullptr;
    // No tab can show an ftp: address: a new one would stay blank and loading, and be kept in
    // the session. The address goes the way a click on a link to it goes.
    if (!view && !bBlank && !bGoHome && IsFtpAddress(address)) {
        // Its message box waits until the input or command that asked is over.
        COrvView* shown = activeView(frame);
        const QPointer<QWidget> owner = shown ? static_cast<QWidget*>(shown) : frame;
        // It goes with the window it is for: a window closed meanwhile takes it along.
        QObject* context = owner ? static_cast<QObject*>(owner.data()) : QCoreApplication::instance();
        QTimer::singleShot(0, context, [owner, address] { TakeFtpAddress(owner, address); });
        return nullptr;
    }
    if (view)
        resetSafety(view);
    else
        view = makeTab(frame, bActivate);
    if (!view)
        return nullptr;

    view->m_nPhishingState = -1;
    auto* doc = dynamic_cast<COrvDoc*>(view->GetDocument());
    if (bBlank) {
        if (doc)
            doc->SetUrl(QStringLiteral("about:blank"));
        view->Navigate2(QStringLiteral("about:blank"));
    } else if (bGoHome) {
        view->GoHome();
    } else {
        if (doc)
            doc->SetUrl(address);
        view->Navigate2(address);
        // The boxes show the active tab's address; a tab opened behind it shows its own once chosen.
        if (view == activeView(frame))
            ShowOpenedAddress(address);
    }
    resetSafety(view);

    if (!g_bTabbedWorkspace) {
        if (auto* child = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame())) {
            child->ModifyStyle(0, WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME
                                      | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
            child->ShowWindow(SW_SHOWMAXIMIZED);
            child->ActivateFrame();
        }
    }
    return view;
}

COrvView* OpenChosenPage(BOOL bReuse, const QString& address, BOOL bActivate)
{
    COrvView* view = OpenUrlInTab(bReuse, address, FALSE, FALSE, bActivate);
    if (view)
        view->GiveKeyboardToNextPage();
    return view;
}

void NavigateInTab(CMDIChildWnd* pChild, const QString& address)
{
    if (!pChild) {
        OpenUrlInTab(FALSE, address, FALSE, FALSE, g_Settings.AlwaysSwitch2NewTab);
        return;
    }
    auto* view = dynamic_cast<COrvView*>(pChild->GetActiveView());
    if (!view)
        return;
    view->SetLoadingState(true);
    if (auto* doc = dynamic_cast<COrvDoc*>(view->GetDocument()))
        doc->SetUrl(address);
    resetSafety(view);
    view->Navigate2(address);
    // The box shows the active tab's new page at once, in place of anything typed and not entered;
    // a load that fails would otherwise leave the typing there.
    if (CMDIFrameWnd* frame = mainFrame(); frame && frame->MDIGetActive() == pChild)
        ShowOpenedAddress(address);
}

namespace {
enum class Shown { Page, Chosen, Again };

void showAddress(const QString& address, Shown how)
{
    CComboBoxURL* combo = GetAddressCombo();
    if (!combo)
        return;
    CComboBoxURLVideo* video = GetVideoAddressCombo();
    for (CComboBoxURL* box : {static_cast<CComboBoxURL*>(combo), static_cast<CComboBoxURL*>(video)}) {
        if (!box)
            continue;
        if (how == Shown::Chosen)
            box->ShowChosenAddress(address);
        else if (how == Shown::Again)
            box->ShowAddressAgain(address);
        else
            box->ShowPageAddress(address);
    }
    if (COrvView* view = activeView(mainFrame()); view && !view->m_hPageIcon.isNull()) {
        orv::toolkit::ImageManager& images = orv::toolkit::ImageManager::shared();
        images.removeIcons(ID_ADDRESS_ICON);
        images.setIcon(ID_ADDRESS_ICON, view->m_hPageIcon, 16);
    }
    CComboBoxURL::RepaintComboEdit(combo);
    CComboBoxURL::RepaintComboEdit(video);
}
} // namespace

void SetAddressBarText(const QString& address, CWnd*)
{
    showAddress(address, Shown::Page);
}

void ShowChosenAddress(const QString& address)
{
    showAddress(address, Shown::Chosen);
}

void ShowOpenedAddress(const QString& address)
{
    // A tab that opens by itself (a hand-over, a timer, a page) leaves what the user is typing.
    showAddress(address, orv::os::isUnaskedNow() ? Shown::Page : Shown::Chosen);
}

void ShowAddressAgain(const QString& address)
{
    showAddress(address, Shown::Again);
}

CComboBoxURL* GetAddressCombo()
{
    return findCombo<CComboBoxURL>(ID_ADDRESS_COMBO);
}

CComboBoxURLVideo* GetVideoAddressCombo()
{
    return findCombo<CComboBoxURLVideo>(ID_VIDEO_ADDRESS_COMBO);
}

bool OpenTypedAddress(const QString& typed, const QList<AddressSearchEngine>& engines, orv::toolkit::ComboBoxControl* box)
{
    const AddressEnterAction action = ResolveAddressEnter(typed, engines);
    if (action.kind == AddressEnterAction::Kind::Nothing)
        return false;
    if (COrvView* view = activeView(mainFrame()))
        view->m_bNavigationOk = TRUE;
    if (action.ftpView)
        SetUseWebBasedFtp();
    OpenChosenPage(TRUE, action.url, g_Settings.AlwaysSwitch2NewTab);
    if (box)
        RememberEnteredAddress(*box, action);
    return true;
}

void AddAddressHistory(const QString& address, const QString& title, const QIcon& icon, const QString& iconFile)
{
    if (CComboBoxURL* combo = GetAddressCombo())
        combo->AddHistoryUrl(address, title, icon, iconFile);
    if (CComboBoxURLVideo* video = GetVideoAddressCombo())
        video->AddHistoryUrl(address, title, icon, iconFile);
}

void SetAddressHistoryIcon(const QString& address, const QIcon& icon, const QString& iconFile)
{
    if (CComboBoxURL* combo = GetAddressCombo())
        combo->SetHistoryIcon(address, icon, iconFile);
    if (CComboBoxURLVideo* video = GetVideoAddressCombo())
        video->SetHistoryIcon(address, icon, iconFile);
}
