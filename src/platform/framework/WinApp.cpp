/*
 * Runs the application object on top of Qt. Execute attaches AppEventHooks, then calls
 * InitInstance, then runs the Qt event loop followed by ExitInstance. AppEventHooks filters every
 * event in the application: it turns key, mouse and wheel input into MSG records for
 * CWinApp::PreTranslateMessage, which offers each one to the target and its parents up to the main
 * window. AppEventHooks also restarts a zero-delay timer whose runs call OnIdle until OnIdle
 * declines. CCommandLineInfo collects switches and file names, which ProcessShellCommand turns
 * into a new document, an opened file, or an end of the program. One global pointer makes the
 * single CWinApp reachable through AfxGetApp and AfxGetMainWnd.
 */
#include "WinApp.h"

#include "DocTemplate.h"
#include "Document.h"
#include "FrameWnd.h"
#include "MessageBox.h"
#include "RecentFileList.h"
#include "SystemKeys.h"
#include "View.h"
#include "VirtualKeys.h"
#include "CommandIds.h"
#include "CmdUI.h"

#include "platform/os/ScreenArea.h"
#include "platform/os/UnaskedWindows.h"
#include "platform/os/WatchedObjects.h"
#include "platform/registry/Registry.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

namespace orv::framework {

bool IsMessagePort(const QObject* object);

// Watches the user-interface thread's events: input goes through the application's
// pre-translation, and the queue emptying after a message starts idle processing.
class AppEventHooks : public QObject
{
public:
    // The filter is installed on qApp, so every object's events pass through eventFilter. The
    // timer starts at once, so idle work also runs after start-up before any input arrives.
    explicit AppEventHooks(CWinApp* app) : m_app(app)
    {
        m_idleTimer.setSingleShot(true);
        m_idleTimer.setInterval(0);
        // Single-shot with interval 0, each start fires once the event loop has worked through the
        // events already queued.
        QObject::connect(&m_idleTimer, &QTimer::timeout, this, [this] { runIdle(); });
        qApp->installEventFilter(this);
        m_idleTimer.start();
    }

    ~AppEventHooks() override
    {
        if (qApp)
            qApp->removeEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Any activity resets the count to 0, so the next OnIdle starts again from its first
        // stage. A timer that is already pending is left as it is; the reset count is enough.
        if (startsIdle(watched, e)) {
            m_idleCount = 0;
            if (!m_idleTimer.isActive())
                m_idleTimer.start();
        }
        // The idle bookkeeping happens for every event, consumed or not. preTranslate's answer
        // then decides whether Qt delivers the event any further.
        return preTranslate(watched, e);
    }

private:
    static bool startsIdle(QObject* watched, QEvent* e)
    {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::FocusIn:
            return true;
        case QEvent::Timer:
            return IsMessagePort(watched); // window timers, not Qt's own
        default:
            // The framework's own window messages also count as activity.
            return e->type() == CWndMessageEvent::eventType();
        }
    }

    void runIdle()
    {
        // Successive runs pass 0, 1, 2 and so on, and the timer restarts only while OnIdle returns
        // true. With the base OnIdle, count 0 updates the command UI and returns true, and count 1
        // returns false, so idle work runs twice after each burst of activity.
        if (m_app->OnIdle(m_idleCount++))
            m_idleTimer.start();
    }

    // Maps a window-system object back to its top-level widget by scanning all top-level widgets.
    // Returns null when none owns it.
    static QWidget* widgetOfWindow(QObject* window)
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->windowHandle() == window)
                return top;
        }
        return nullptr;
    }

    // Builds the MK_ flag word from the held buttons and from Shift and Ctrl. Alt has no MK_ flag
    // and is left out.
    static WPARAM mouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
    {
        WPARAM flags = 0;
        if (buttons & Qt::LeftButton) flags |= MK_LBUTTON;
        if (buttons & Qt::RightButton) flags |= MK_RBUTTON;
        if (buttons & Qt::MiddleButton) flags |= MK_MBUTTON;
        if (buttons & Qt::XButton1) flags |= MK_XBUTTON1;
        if (buttons & Qt::XButton2) flags |= MK_XBUTTON2;
        if (modifiers & Qt::ShiftModifier) flags |= MK_SHIFT;
        if (modifiers & Qt::ControlModifier) flags |= MK_CONTROL;
        return flags;
    }

    static UINT mouseMessage(QEvent::Type type, Qt::MouseButton button)
    {
        // Relies on the fixed spacing of the button messages: down, up and double-click follow one
        // another, with right at +3 and middle at +6 from left. Example: a right-button release
        // gives WM_LBUTTONDOWN + 3 + 1.
        const int base = button == Qt::RightButton ? 3 : button == Qt::MiddleButton ? 6 : 0;
        if (button == Qt::XButton1 || button == Qt::XButton2) {
            // The X buttons have their own three messages. Which X button it was travels in
            // wParam's high word, set in preTranslate.
            return type == QEvent::MouseButtonPress ? WM_XBUTTONDOWN
                 : type == QEvent::MouseButtonRelease ? WM_XBUTTONUP : WM_XBUTTONDBLCLK;
        }
        const UINT down = WM_LBUTTONDOWN + UINT(base);
        return type == QEvent::MouseButtonPress ? down : type == QEvent::MouseButtonRelease ? down + 1 : down + 2;
    }

    bool keyMessage(QObject* target, QKeyEvent* key, bool release)
    {
        // F10 on its own counts as a system key, just like any key pressed with Alt held.
        const bool alt = key->modifiers().testFlag(Qt::AltModifier) || key->key() == Qt::Key_F10;
        MSG msg;
        msg.hwnd = target;
        msg.message = release ? (alt ? WM_SYSKEYUP : WM_KEYUP) : (alt ? WM_SYSKEYDOWN : WM_KEYDOWN);
        msg.wParam = VirtualKeyFromQtKey(key->key(), key->modifiers());
        // lParam holds a repeat count of 1 in the low word, bit 29 for Alt, bit 30 for
        // auto-repeats and releases, and bit 31 for releases. The scan-code bits stay 0. Example:
        // releasing Alt+F gives 1 | 1<<29 | 1<<30 | 1<<31.
        LPARAM lParam = 1;
        if (alt)
            lParam |= LPARAM(1) << 29;
        if (key->isAutoRepeat() || release)
            lParam |= LPARAM(1) << 30;
        if (release)
            lParam |= LPARAM(1) << 31;
        msg.lParam = lParam;
        msg.pt = QCursor::pos();
        // The Qt event travels with the message, so handlers can still read its details.
        msg.event = key;
        return m_app->PreTranslateMessage(&msg);
    }

    // Told by the object's meta-object, which Qt reads: the filter also sees the web engine's own
    // objects (the page's item), whose library is built without the type information that the
    // sanitizers check every call on an object against, so nothing here calls one of them.
    static bool isWidget(QObject* object) { return orv::os::WatchedWidget(object) != nullptr; }
    static bool isWindow(QObject* object) { return orv::os::WatchedWindow(object) != nullptr; }

    // Returns true to consume the event, so Qt delivers it no further.
    bool preTranslate(QObject* watched, QEvent* e)
    {
        switch (e->type()) {
        case QEvent::ShortcutOverride: {
            // Sent to the focus widget before shortcuts are looked up: this is where a key
            // is pre-translated, so a window can take it before a menu shortcut does.
            if (!isWidget(watched))
                return false;
            auto* key = static_cast<QKeyEvent*>(e);
            // Records the key by timestamp and code, so the KeyPress that follows for the same key
            // is not pre-translated a second time.
            m_lastKey = {key->timestamp(), key->key(), false, true};
            if (keyMessage(watched, key, false)) {
                m_lastKey.swallowed = true;
                e->accept();
                return true;
            }
            return false;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(e);
            // Alt with a letter no control of the window is underlined with reaches the control
            // that has the keyboard: as a system key it types nothing there and chooses nothing.
            if (SendAltKeyWithoutText(watched, key))
                return true;
            if (!isWindow(watched))
                return false;
            // This is the KeyPress matching the ShortcutOverride just handled. The record is used
            // once, and the press is consumed exactly when the override was.
            if (e->type() == QEvent::KeyPress && m_lastKey.valid && m_lastKey.timestamp == key->timestamp()
                && m_lastKey.key == key->key()) {
                m_lastKey.valid = false;
                return m_lastKey.swallowed;
            }
            // The message targets the widget with the keyboard focus; with no focus widget, it
            // targets the window's top-level widget.
            QObject* target = QApplication::focusWidget();
            if (!target)
                target = widgetOfWindow(watched);
            return target && keyMessage(target, key, e->type() == QEvent::KeyRelease);
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel: {
            if (!isWindow(watched))
                return false;
            auto* pointer = static_cast<QSinglePointEvent*>(e);
            QWidget* top = widgetOfWindow(watched);
            if (!top)
                return false;
            const QPoint global = pointer->globalPosition().toPoint();
            QWidget* target = QWidget::mouseGrabber();
            // While a button is held, moves and releases go to the widget that got the press, even
            // without a Qt mouse grab, so a drag that leaves that widget still reports to it. A
            // new press always picks a fresh target.
            if (!target && m_pressed && pointer->buttons() != Qt::NoButton && e->type() != QEvent::MouseButtonPress)
                target = m_pressed;
            if (!target) {
                // Otherwise the target is the deepest child under the pointer, or the top-level
                // widget when no child is there.
                target = top->childAt(top->mapFromGlobal(global));
                if (!target)
                    target = top;
            }
            if (e->type() == QEvent::MouseButtonPress)
                m_pressed = target;
            MSG msg;
            msg.hwnd = target;
            msg.pt = global;
            msg.event = e;
            const QPoint local = target->mapFromGlobal(global);
            if (e->type() == QEvent::Wheel) {
                auto* wheel = static_cast<QWheelEvent*>(e);
                msg.message = WM_MOUSEWHEEL;
                // The high word holds the signed vertical delta (Qt gives 120 per notch of a
                // standard wheel), and the low word holds the key flags. Going through short keeps
                // negative values, so -120 is stored as 0xFF88. Unlike the button messages, lParam
                // here holds screen coordinates.
                msg.wParam = MAKEWPARAM(WORD(mouseKeyFlags(wheel->buttons(), wheel->modifiers())),
                                        WORD(short(wheel->angleDelta().y())));
                msg.lParam = MAKELPARAM(WORD(short(global.x())), WORD(short(global.y())));
            } else {
                auto* mouse = static_cast<QMouseEvent*>(e);
                msg.message = e->type() == QEvent::MouseMove ? WM_MOUSEMOVE : mouseMessage(e->type(), mouse->button());
                msg.wParam = mouseKeyFlags(mouse->buttons(), mouse->modifiers());
                // An X button also puts 1 or 2 in wParam's high word.
                if (mouse->button() == Qt::XButton1 || mouse->button() == Qt::XButton2)
                    msg.wParam |= WPARAM(mouse->button() == Qt::XButton1 ? 1 : 2) << 16;
                // Coordinates are relative to the target widget, each cut to 16 signed bits.
                msg.lParam = MAKELPARAM(WORD(short(local.x())), WORD(short(local.y())));
            }
            return m_app->PreTranslateMessage(&msg);
        }
        default:
            return false;
        }
    }

    struct KeyStamp
    {
        ulong timestamp = 0;
        int key = 0;
        bool swallowed = false;
        // valid marks a record not yet matched by its KeyPress; swallowed is whether the override
        // was consumed.
        bool valid = false;
    };

    CWinApp* m_app;
    QTimer m_idleTimer;
    LONG m_idleCount = 0;
    KeyStamp m_lastKey;
    // A QPointer, so a press target destroyed in the middle of a drag reads as null instead of
    // dangling.
    QPointer<QWidget> m_pressed;
};

} // namespace orv::framework

namespace {
// Set by the constructor and cleared by the destructor. The constructor's assertion allows only
// one application object at a time.
CWinApp* g_app = nullptr;
}

// ---- CCommandLineInfo ----

CCommandLineInfo::~CCommandLineInfo() = default;

// Each argument is dispatched as a switch or a plain argument, then ParseLast learns whether it
// was the final one.
void CCommandLineInfo::ParseParam(const QString& param, BOOL bFlag, BOOL bLast)
{
    if (bFlag)
        ParseParamFlag(param);
    else
        ParseParamNotFlag(param);
    ParseLast(bLast);
}

void CCommandLineInfo::ParseParamFlag(const QString& param)
{
    const auto is = [&](const char* name) { return param.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    // Switch names are compared whole and ignoring case. An unknown switch changes nothing apart
    // from the splash recomputation below.
    if (is("pt"))
        m_nShellCommand = FilePrintTo;
    else if (is("p"))
        m_nShellCommand = FilePrint;
    else if (is("dde"))
        m_nShellCommand = FileDDE;
    else if (is("Register") || is("Regserver"))
        m_nShellCommand = AppRegister;
    else if (is("Unregister") || is("Unregserver"))
        m_nShellCommand = AppUnregister;
    else if (is("Embedding"))
        m_bRunEmbedded = TRUE;
    else if (is("Automation"))
        m_bRunAutomated = TRUE;
    // Recomputed after every switch, so once embedded or automated has been seen the splash stays
    // off.
    m_bShowSplash = !m_bRunEmbedded && !m_bRunAutomated;
}

void CCommandLineInfo::ParseParamNotFlag(const QString& param)
{
    // The first plain argument is the file. With the print-to switch, the next three fill the
    // printer, driver and port in that order. Any further arguments are dropped.
    if (m_strFileName.isEmpty())
        m_strFileName = param;
    else if (m_nShellCommand == FilePrintTo && m_strPrinterName.isEmpty())
        m_strPrinterName = param;
    else if (m_nShellCommand == FilePrintTo && m_strDriverName.isEmpty())
        m_strDriverName = param;
    else if (m_nShellCommand == FilePrintTo && m_strPortName.isEmpty())
        m_strPortName = param;
}

void CCommandLineInfo::ParseLast(BOOL bLast)
{
    // Only after the last argument does a file name turn a command still at FileNew into FileOpen;
    // a print switch is kept. Example: "app report.txt" ends as FileOpen with report.txt.
    if (bLast && m_nShellCommand == FileNew && !m_strFileName.isEmpty())
        m_nShellCommand = FileOpen;
}

// ---- CWinApp ----

CWinApp::CWinApp(const QString& appName)
{
    Q_ASSERT(!g_app);
    g_app = this;
    m_pszAppName = appName.isEmpty() ? AfxGetAppName() : appName;
    m_profile.SetProfileName(m_pszAppName);
    // Windows that show while the user types must see the typing from the start.
    orv::os::watchWindowKeys();
    // A maximised window stays so while it is laid out, however late the window manager answers.
    orv::os::keepWindowStatesThroughResizes();
    // All recent-file menu ids map to one handler, which works out the list index from the id.
    MapCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, [this](UINT id) { OnOpenRecentFile(id); });
    MapUpdateCommandUIRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, [this](CCmdUI* ui) { OnUpdateRecentFileMenu(ui); });
}

CWinApp::~CWinApp()
{
    // The hooks go first, so no event filter calls into an application being torn down. Then the
    // templates are deleted, since this object owns them.
    m_hooks.reset();
    qDeleteAll(m_templates);
    if (g_app == this)
        g_app = nullptr;
}

CWinApp* AfxGetApp()
{
    return g_app;
}

CWnd* AfxGetMainWnd()
{
    return g_app ? g_app->m_pMainWnd : nullptr;
}

void AfxPostQuitMessage(int nExitCode)
{
    // The exit code is stored even outside the loop, so ExitInstance still returns it.
    if (g_app)
        g_app->m_nExitCode = nExitCode;
    // Outside the message loop (start-up failed) there is nothing to end.
    if (!qApp || QThread::currentThread()->loopLevel() == 0)
        return;
    // Queued behind the messages already waiting, as a posted quit message is.
    QMetaObject::invokeMethod(qApp, [nExitCode] { QCoreApplication::exit(nExitCode); }, Qt::QueuedConnection);
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    SaveStdProfileSettings();
    return m_nExitCode;
}

BOOL CWinApp::OnIdle(LONG lCount)
{
    // Only the first idle run updates menus and toolbars, and only for a main frame that is live
    // and visible.
    if (lCount <= 0) {
        if (auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd);
            frame && !frame->IsDestroyed() && frame->GetSafeHwnd()->isVisible())
            frame->OnIdleUpdateCmdUI();
    }
    // True asks for another run. The base version wants exactly one more run, after count 0.
    return lCount < 1;
}

BOOL CWinApp::PreTranslateMessage(MSG* pMsg)
{
    auto* target = qobject_cast<QWidget*>(pMsg->hwnd);
    QWidget* mainWidget = m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr;
    // Walks from the target up through its parents, giving each framework window a chance. The
    // walk stops at the main window, so the main frame is asked only once.
    for (QWidget* w = target; w; w = w->parentWidget()) {
        if (CWnd* wnd = CWnd::FromHandle(w); wnd && wnd->PreTranslateMessage(pMsg))
            return TRUE;
        if (w == mainWidget)
            return FALSE;
    }
    // A window outside the main frame (a modeless dialog): the main frame has the last word.
    if (m_pMainWnd && target && target->window() != mainWidget)
        return m_pMainWnd->PreTranslateMessage(pMsg);
    return FALSE;
}

int CWinApp::Run()
{
    // ExitInstance runs after the loop ends, and its result (by default the stored exit code)
    // becomes Run's result.
    QApplication::exec();
    return ExitInstance();
}

void CWinApp::AttachToEventLoop()
{
    // Does nothing when already attached or when no QApplication exists.
    if (m_hooks || !qApp)
        return;
    // The program ends when its main window is destroyed, not when the last window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    m_hooks = std::make_unique<orv::framework::AppEventHooks>(this);
}

int CWinApp::Execute()
{
    AttachToEventLoop();
    // When InitInstance fails, any main window it made is destroyed and ExitInstance still runs,
    // so the recent-file list is saved and an exit code is returned.
    if (!InitInstance()) {
        if (m_pMainWnd)
            m_pMainWnd->DestroyWindow();
        return ExitInstance();
    }
    return Run();
}

void CWinApp::AddDocTemplate(CMultiDocTemplate* pTemplate)
{
    // A template already added is ignored. The application deletes the templates in its
    // destructor.
    if (pTemplate && !m_templates.contains(pTemplate))
        m_templates.append(pTemplate);
}

CDocument* CWinApp::OpenDocumentFile(const QString& path)
{
    if (m_templates.isEmpty())
        return nullptr;
    // Normalises to an absolute path, so a file named by relative and by absolute path finds the
    // same open document. An empty path stays empty, which opens a new untitled document.
    const QString full = path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
    for (CMultiDocTemplate* docTemplate : std::as_const(m_templates)) {
        if (CDocument* open = docTemplate->FindOpenDocument(full)) {
            // Already open: its frame comes to the front.
            if (CView* view = open->GetFirstView()) {
                if (CFrameWnd* frame = view->GetParentFrame())
                    frame->ActivateFrame();
            }
            return open;
        }
    }
    // Not open anywhere: the first template opens it. The other templates are only searched for
    // open documents.
    return m_templates.first()->OpenDocumentFile(full);
}

void CWinApp::OnFileNew()
{
    if (!m_templates.isEmpty())
        m_templates.first()->OpenDocumentFile(QString());
}

void CWinApp::OnFileOpen()
{
    QString fileName;
    if (DoPromptFileName(fileName, TRUE))
        OpenDocumentFile(fileName);
}

BOOL CWinApp::DoPromptFileName(QString& fileName, BOOL bOpenFileDialog)
{
    QWidget* owner = m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr;
    const QString filter = QObject::tr("All Files (*)");
    fileName = bOpenFileDialog ? QFileDialog::getOpenFileName(owner, QObject::tr("Open"), fileName, filter)
                               : QFileDialog::getSaveFileName(owner, QObject::tr("Save As"), fileName, filter);
    // An empty name means the dialog was cancelled.
    return fileName.isEmpty() ? FALSE : TRUE;
}

void CWinApp::CloseAllDocuments(BOOL bEndSession)
{
    for (CMultiDocTemplate* docTemplate : std::as_const(m_templates))
        docTemplate->CloseAllDocuments(bEndSession);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo)
{
    ParseCommandLine(rCmdInfo, QCoreApplication::arguments().mid(1));
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo, const QStringList& arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Only "-" starts a switch: "/" starts an absolute path here.
        const bool flag = argument.size() > 1 && argument.startsWith(u'-');
        // The dash is stripped from a switch. A lone "-" is a plain argument. Example: "-p a.txt"
        // gives ParseParam("p", TRUE, FALSE), then ParseParam("a.txt", FALSE, TRUE).
        rCmdInfo.ParseParam(flag ? argument.mid(1) : argument, flag, i + 1 == arguments.size());
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo)
{
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        // ID_FILE_NEW is first offered to the command map, and OnFileNew runs only if no handler
        // took it. The result counts as success only if a main window exists afterwards.
        if (!OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr, nullptr))
            OnFileNew();
        return m_pMainWnd ? TRUE : FALSE;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(rCmdInfo.m_strFileName) ? TRUE : FALSE;
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo:
        // Printing from the command line ends the program, as the print-and-exit path does.
        return FALSE;
    case CCommandLineInfo::AppRegister:
    case CCommandLineInfo::AppUnregister:
        return FALSE;
    case CCommandLineInfo::FileDDE:
    case CCommandLineInfo::FileNothing:
    default:
        // DDE and nothing-to-do both count as success.
        return TRUE;
    }
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU)
{
    // 0 means no recent-file list at all. AddToRecentFileList and SaveStdProfileSettings then do
    // nothing.
    if (nMaxMRU == 0)
        return;
    m_pRecentFileList = std::make_unique<CRecentFileList>(ID_FILE_MRU_FILE1, QStringLiteral("Recent File List"),
                                                          QStringLiteral("File%d"), int(nMaxMRU));
    m_pRecentFileList->ReadList();
}

void CWinApp::SaveStdProfileSettings()
{
    if (m_pRecentFileList)
        m_pRecentFileList->WriteList();
}

void CWinApp::AddToRecentFileList(const QString& path)
{
    if (m_pRecentFileList)
        m_pRecentFileList->Add(path);
}

void CWinApp::OnOpenRecentFile(UINT nID)
{
    // Turns the menu id into a list index: ID_FILE_MRU_FILE1 gives 0, the next id gives 1.
    const int index = int(nID) - int(ID_FILE_MRU_FILE1);
    const QString path = m_pRecentFileList ? (*m_pRecentFileList)[index] : QString();
    if (path.isEmpty())
        return;
    // Opening a file that is gone would only show an error page; the entry goes instead.
    if (!QFileInfo(path).isFile() || !OpenDocumentFile(path)) {
        // A file that is missing or fails to open is removed from the list by index, then the user
        // is told.
        m_pRecentFileList->Remove(index);
        MessageBox(m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr,
                   QObject::tr("%1\nThis file cannot be opened and is removed from the recent files.")
                       .arg(QDir::toNativeSeparators(path)),
                   m_pszAppName, MB_OK | MB_ICONEXCLAMATION);
    }
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* pCmdUI)
{
    const int index = int(pCmdUI->m_nID) - int(ID_FILE_MRU_FILE1);
    // The menu item is enabled only when the list exists and has a non-empty entry at that index.
    pCmdUI->Enable(m_pRecentFileList && !(*m_pRecentFileList)[index].isEmpty() ? TRUE : FALSE);
}

void CWinApp::SetRegistryKey(const QString& registryKey)
{
    m_profile.SetProfileName(m_pszAppName);
    m_profile.SetRegistryKey(registryKey);
}

UINT CWinApp::GetProfileInt(const QString& section, const QString& entry, int nDefault) const
{
    return m_profile.GetProfileInt(section, entry, nDefault);
}

QString CWinApp::GetProfileString(const QString& section, const QString& entry, const QString& defaultValue) const
{
    return m_profile.GetProfileString(section, entry, defaultValue);
}

BOOL CWinApp::GetProfileBinary(const QString& section, const QString& entry, QByteArray* data) const
{
    return m_profile.GetProfileBinary(section, entry, data);
}

BOOL CWinApp::WriteProfileInt(const QString& section, const QString& entry, int nValue)
{
    return m_profile.WriteProfileInt(section, entry, nValue);
}

BOOL CWinApp::WriteProfileString(const QString& section, const QString& entry, const QString& value)
{
    // A null entry or a null value means delete: a null entry removes the whole section's key
    // tree, and a null value removes just that entry. An empty but non-null string is written like
    // any other value.
    if (!entry.isNull() && !value.isNull())
        return m_profile.WriteProfileString(section, entry, value);
    // Without an application key path there is nothing to delete from.
    if (m_profile.GetAppKeyPath().isEmpty())
        return FALSE;
    // Removing never creates keys: what is not there is already removed.
    HKEY appKey = nullptr;
    // A missing application key counts as success.
    if (RegOpenKeyEx(HKEY_CURRENT_USER, m_profile.GetAppKeyPath(), 0, KEY_ALL_ACCESS, &appKey) != ERROR_SUCCESS)
        return TRUE;
    LONG result = ERROR_SUCCESS;
    if (entry.isNull()) {
        result = RegDeleteTree(appKey, section);
    } else {
        HKEY sectionKey = nullptr;
        result = RegOpenKeyEx(appKey, section, 0, KEY_ALL_ACCESS, &sectionKey);
        if (result == ERROR_SUCCESS) {
            result = RegDeleteValue(sectionKey, entry);
            RegCloseKey(sectionKey);
        }
    }
    RegCloseKey(appKey);
    // A section or value that was already gone counts as deleted.
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND ? TRUE : FALSE;
}

BOOL CWinApp::WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& data)
{
    return m_profile.WriteProfileBinary(section, entry, data);
}
