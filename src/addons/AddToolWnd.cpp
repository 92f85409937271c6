/*
 * Hosts one add-on's toolbar window inside a command bar and gives the add-on a site object that
 * plays the browser's frame. HostAddonToolbar builds a CAddToolWnd, sites the add-on through the
 * host's CAddonSite, takes the add-on's window into the host, sizes it from band information and
 * wraps the host in a bar control. RemoveAddonToolbarHost undoes this. Browser calls from the
 * add-on pass through the site to the CAddonBrowserHost last given to SetAddonBrowserHost. Drag
 * state and background colours are file-wide globals shared by every host, and the entry points
 * take g_AddonHostLock, a recursive mutex, so nested calls on one thread re-enter it.
 */
#include "AddToolWnd.h"

#include "AddonHostLock.h"
#include "AddonInstance.h"
#include "AddonObject.h"

#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/WidgetControl.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <cstring>
#include <mutex>

// Recomputed on every paint of any host, from the system button colour or the host's own palette.
QColor g_clrHostBackground;
// Seeded once, by the first paint that finds it invalid; from then on visitChildren gives every
// child it walks this window colour.
QColor g_hHostBackgroundBrush;
// One drag state serves every host; grabMouse in mousePressEvent sends the moves and the release
// to the host that was pressed.
bool g_bHostDragging = false;
QPoint g_ptHostDragStart(-1, -1);
QRect g_rcHostAtPress;
QRect g_rcBarAtPress;

namespace {

using Lock = std::lock_guard<QRecursiveMutex>;

// A function-local static, null until a frame installs itself; returned by reference so
// SetAddonBrowserHost can assign through it.
CAddonBrowserHost*& browserHost()
{
    static CAddonBrowserHost* host = nullptr;
    return host;
}

// Copies text as UTF-8, truncated to size - 1 bytes and always NUL-terminated, while *length gets
// the full byte count so a caller can see truncation and ask again. Example: "abcdef" into size 4
// writes "abc\0" and sets length 6. A null buffer or size 0 reports only the length.
AddonResult copyText(const QString& text, char* buffer, std::uint32_t size, std::uint32_t* length)
{
    const QByteArray bytes = text.toUtf8();
    if (length)
        *length = std::uint32_t(bytes.size());
    if (!buffer || size == 0)
        return ADDON_S_OK;
    const std::uint32_t copied = std::min<std::uint32_t>(std::uint32_t(bytes.size()), size - 1);
    std::memcpy(buffer, bytes.constData(), copied);
    buffer[copied] = '\0';
    return ADDON_S_OK;
}

// The three uses of the walk over a widget's children.
enum class ChildUse { Sum, Stretch, Close };

// Walks every descendant (findChildren searches recursively), first giving each the shared window
// colour once one has been recorded, then doing the chosen action. Only Sum adds anything to the
// result; Stretch and Close always return 0.
int visitChildren(QWidget* window, ChildUse use)
{
    Lock lock(g_AddonHostLock);
    int sum = 0;
    const QList<QWidget*> children = window->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (g_hHostBackgroundBrush.isValid()) {
            QPalette palette = child->palette();
            palette.setColor(QPalette::Window, g_hHostBackgroundBrush);
            child->setPalette(palette);
        }
        switch (use) {
        case ChildUse::Sum:
            sum += child->width();
            break;
        case ChildUse::Stretch:
            // Grandchildren are skipped, and the walk ends at the first direct child, so at most
            // one child is widened, to the window's width minus 5.
            if (child->parentWidget() == window) {
                child->setGeometry(0, child->y(), child->parentWidget()->width() - 5, child->height());
                child->show();
                return 0;
            }
            break;
        case ChildUse::Close:
            // Closing a window here minimises it; a child widget is only hidden.
            child->hide();
            break;
        }
    }
    return sum;
}

} // namespace

// The host's site: the browser an add-on sees and the window parts of its frame. Add-ons keep
// references to it, so it outlives its host; once the host is gone it answers as if no tab
// were active.
class CAddonSite final : public CAddonObject<IAddonWebBrowser, IAddonCommandTarget, IAddonServiceProvider,
                                              IAddonInputObjectSite, IAddonDockingWindowFrame, IAddonDockingWindowSite>
{
public:
    // m_host is a QPointer, so it also turns null by itself if the host widget is deleted without
    // Detach.
    explicit CAddonSite(CAddToolWnd* host) : m_host(host) {}

    void Detach() { m_host = nullptr; }

    // The unknown interface maps to the IAddonWebBrowser pointer, so every request for it gives
    // one identity; IAddonOleWindow is reached through the IAddonDockingWindowSite base, which
    // fixes the subobject returned.
    AddonResult QueryInterface(const char* iid, void** object) override
    {
        if (!object)
            return ADDON_E_INVALIDARG;
        void* answer = nullptr;
        if (AddonIidIn(iid, {IID_IAddonUnknown, IID_IAddonWebBrowser}))
            answer = static_cast<IAddonWebBrowser*>(this);
        else if (AddonIidIn(iid, {IID_IAddonCommandTarget}))
            answer = static_cast<IAddonCommandTarget*>(this);
        else if (AddonIidIn(iid, {IID_IAddonServiceProvider}))
            answer = static_cast<IAddonServiceProvider*>(this);
        else if (AddonIidIn(iid, {IID_IAddonInputObjectSite}))
            answer = static_cast<IAddonInputObjectSite*>(this);
        else if (AddonIidIn(iid, {IID_IAddonDockingWindowFrame}))
            answer = static_cast<IAddonDockingWindowFrame*>(this);
        else if (AddonIidIn(iid, {IID_IAddonDockingWindowSite}))
            answer = static_cast<IAddonDockingWindowSite*>(this);
        else if (AddonIidIn(iid, {IID_IAddonOleWindow}))
            answer = static_cast<IAddonOleWindow*>(static_cast<IAddonDockingWindowSite*>(this));
        return Answer(object, answer);
    }

    // The browser: each call reaches the active tab, or answers S_FALSE.
    AddonResult Navigate(const char* url) override
    {
        // A null URL navigates to an empty string instead of being refused.
        return forward([&](CAddonBrowserHost* host) { return host->Navigate(QString::fromUtf8(url ? url : "")); });
    }
    AddonResult GoBack() override { return forward([](CAddonBrowserHost* host) { return host->GoBack(); }); }
    AddonResult GoForward() override { return forward([](CAddonBrowserHost* host) { return host->GoForward(); }); }
    AddonResult Refresh() override { return forward([](CAddonBrowserHost* host) { return host->Refresh(); }); }
    AddonResult Stop() override { return forward([](CAddonBrowserHost* host) { return host->Stop(); }); }
    AddonResult GetLocationURL(char* buffer, std::uint32_t size, std::uint32_t* length) override
    {
        // On failure the caller still gets an empty string and length 0, through text().
        return text(buffer, size, length, [](CAddonBrowserHost* host, QString* out) { return host->GetLocationURL(out); });
    }
    AddonResult GetLocationName(char* buffer, std::uint32_t size, std::uint32_t* length) override
    {
        return text(buffer, size, length, [](CAddonBrowserHost* host, QString* out) { return host->GetLocationName(out); });
    }
    // Status text and browser-bar requests are accepted and ignored.
    AddonResult PutStatusText(const char*) override { return ADDON_S_OK; }
    AddonResult ShowBrowserBar(const char*, bool) override { return ADDON_S_OK; }

    // The browser offers no command target here: every command answers S_FALSE.
    AddonResult QueryStatus(const char*, std::uint32_t, std::uint32_t* flags) override
    {
        Lock lock(g_AddonHostLock);
        if (flags)
            *flags = 0;
        return ADDON_S_FALSE;
    }
    AddonResult Exec(const char*, std::uint32_t, std::uint32_t) override
    {
        Lock lock(g_AddonHostLock);
        return ADDON_S_FALSE;
    }

    // Any service gives the host's own interfaces: asking for the browser gives this one.
    AddonResult QueryService(const char*, const char* iid, void** object) override
    {
        // The service id is ignored; the answer depends only on the interface id.
        Lock lock(g_AddonHostLock);
        return QueryInterface(iid, object);
    }

    AddonResult OnFocusChangeIS(IAddonUnknown*, bool) override
    {
        Lock lock(g_AddonHostLock);
        return ADDON_S_OK;
    }

    // Hands out the host widget, or null once the host is gone.
    AddonResult GetWindow(void** window) override
    {
        Lock lock(g_AddonHostLock);
        if (window)
            *window = static_cast<QWidget*>(m_host);
        return ADDON_S_FALSE;
    }
    AddonResult ContextSensitiveHelp(bool) override
    {
        Lock lock(g_AddonHostLock);
        return ADDON_S_OK;
    }
    AddonResult AddToolbar(IAddonUnknown*, const char*, std::uint32_t) override { return ADDON_S_OK; }
    AddonResult RemoveToolbar(IAddonUnknown*, std::uint32_t) override { return ADDON_S_OK; }
    // Always reports that no toolbar was found.
    AddonResult FindToolbar(const char*, const char*, void** object) override
    {
        if (object)
            *object = nullptr;
        return ADDON_S_OK;
    }
    AddonResult GetBorderDW(IAddonUnknown*, std::int32_t*) override { return ADDON_S_OK; }
    AddonResult RequestBorderSpaceDW(IAddonUnknown*, const std::int32_t*) override { return ADDON_S_OK; }
    AddonResult SetBorderSpaceDW(IAddonUnknown*, const std::int32_t*) override { return ADDON_S_OK; }

private:
    // Private, so a site can only end through Release from its reference counting, never by delete
    // or on the stack.
    ~CAddonSite() = default;

    // The browser host is looked up at call time, and only while this site still has a host
    // window; S_OK needs both an installed browser host and a true result from the call.
    template<typename Call>
    AddonResult forward(Call call)
    {
        Lock lock(g_AddonHostLock);
        CAddonBrowserHost* host = m_host ? GetAddonBrowserHost() : nullptr;
        return host && call(host) ? ADDON_S_OK : ADDON_S_FALSE;
    }

    // Any failure still writes an empty, terminated string and zero length, so a caller's buffer
    // never keeps stale text.
    template<typename Call>
    AddonResult text(char* buffer, std::uint32_t size, std::uint32_t* length, Call call)
    {
        Lock lock(g_AddonHostLock);
        CAddonBrowserHost* host = m_host ? GetAddonBrowserHost() : nullptr;
        QString value;
        if (!host || !call(host, &value)) {
            copyText(QString(), buffer, size, length);
            return ADDON_S_FALSE;
        }
        return copyText(value, buffer, size, length);
    }

    QPointer<CAddToolWnd> m_host;
};

// GetAddonBrowserHost reads without locking; the site's helpers call it while they hold the lock.
void SetAddonBrowserHost(CAddonBrowserHost* host)
{
    Lock lock(g_AddonHostLock);
    browserHost() = host;
}

CAddonBrowserHost* GetAddonBrowserHost()
{
    return browserHost();
}

// The height is 22 until HostAddonToolbar sets a size from the add-on's window or band
// information.
CAddToolWnd::CAddToolWnd(QWidget* parent, const QString& name, int width)
    : QWidget(parent)
{
    Lock lock(g_AddonHostLock);
    setObjectName(QStringLiteral("CAddToolWnd"));
    setWindowTitle(name);
    // Fixed, so that the bar's layout keeps the size the host is given.
    setFixedSize(width, 22);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_pSite = new CAddonSite(this);
    show();
}

// m_bClosing is set first so that the add-on window's destruction during teardown does not queue a
// close of the frame. The site is detached before its release, so an add-on that still holds the
// site gets S_FALSE instead of reaching a deleted host.
CAddToolWnd::~CAddToolWnd()
{
    Lock lock(g_AddonHostLock);
    m_bClosing = true;
    // The bar may go first (its controls removed): the record must not keep a dangling host.
    if (m_nAddonIndex >= 0 && m_nAddonIndex < int(g_AddonItems.size())
        && g_AddonItems[size_t(m_nAddonIndex)]->m_pToolbarHost == this)
        g_AddonItems[size_t(m_nAddonIndex)]->m_pToolbarHost = nullptr;
    if (m_hAddonWnd)
        disconnect(m_hAddonWnd, nullptr, this, nullptr);
    visitChildren(this, ChildUse::Close);
    m_pSite->Detach();
    m_pSite->Release();
    if (m_pAddonInstance)
        m_pAddonInstance->Release();
}

// QueryInterface gives the caller a reference of its own, which it must release, as
// HostAddonToolbar does after SetSite.
IAddonUnknown* CAddToolWnd::GetSite()
{
    Lock lock(g_AddonHostLock);
    IAddonUnknown* unknown = nullptr;
    m_pSite->QueryInterface(IID_IAddonUnknown, reinterpret_cast<void**>(&unknown));
    return unknown;
}

// AddRef comes before Release so that attaching the same instance again never drops its count to
// zero. The old window's destroyed signal is disconnected so that only the current window can
// close the frame. RemoveAddonToolbarHost clears the addonHost property.
void CAddToolWnd::Attach(IAddonObjectWithSite* instance, QWidget* addonWindow, orv::toolkit::Control* control, int index)
{
    Lock lock(g_AddonHostLock);
    if (instance)
        instance->AddRef();
    if (m_pAddonInstance)
        m_pAddonInstance->Release();
    m_pAddonInstance = instance;
    if (m_hAddonWnd)
        disconnect(m_hAddonWnd, nullptr, this, nullptr);
    m_hAddonWnd = addonWindow;
    if (addonWindow)
        connect(addonWindow, &QObject::destroyed, this, &CAddToolWnd::onAddonWindowDestroyed);
    m_pControl = control;
    m_nAddonIndex = index;
    setProperty("addonHost", QVariant::fromValue(static_cast<void*>(this)));
}

// A null widget gives 0.
int CAddToolWnd::SumChildWidths(QWidget* window)
{
    return window ? visitChildren(window, ChildUse::Sum) : 0;
}

// The add-on's window went away on its own: the frame that holds the host is asked to close,
// as a frame whose band vanished would be.
void CAddToolWnd::onAddonWindowDestroyed()
{
    // window() is the top-level widget; a host that is itself top-level closes nothing. The close
    // is queued so it runs after the destroyed signal has returned.
    if (m_bClosing)
        return;
    if (QWidget* frame = window(); frame && frame != this)
        QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
}

// Null when there is no control, or the control has been deleted (m_pControl is a QPointer).
orv::toolkit::CommandBar* CAddToolWnd::controlBar() const
{
    return m_pControl ? m_pControl->parentBar() : nullptr;
}

void CAddToolWnd::paintEvent(QPaintEvent*)
{
    Lock lock(g_AddonHostLock);
    // The bar's face colour (the palette the host has from its bar), or the button face.
    g_clrHostBackground = m_bSystemColour ? QApplication::palette().color(QPalette::Button)
                                          : palette().color(QPalette::Window);
    if (!g_hHostBackgroundBrush.isValid())
        g_hHostBackgroundBrush = g_clrHostBackground;
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width() + 50, height() + 20), g_clrHostBackground);
    // The resize grip.
    const QColor grip(180, 180, 220);
    painter.fillRect(QRect(width() - 3, 0, 1, height()), grip);
    painter.fillRect(QRect(width() - 4, 10, 3, 3), grip);
}

// Only while visible and parented; the first direct child is kept at the host's width minus 5.
void CAddToolWnd::resizeEvent(QResizeEvent* event)
{
    Lock lock(g_AddonHostLock);
    QWidget::resizeEvent(event);
    if (isVisible() && parentWidget())
        visitChildren(this, ChildUse::Stretch);
}

// The mouse is grabbed so the moves and the release reach this host even outside it. The bar's
// geometry is recorded only when there is a bar widget; otherwise the one from an earlier press
// stays.
void CAddToolWnd::mousePressEvent(QMouseEvent* event)
{
    Lock lock(g_AddonHostLock);
    g_bHostDragging = true;
    grabMouse();
    g_ptHostDragStart = event->globalPosition().toPoint();
    g_rcHostAtPress = geometry();
    if (orv::toolkit::CommandBar* bar = controlBar(); bar && bar->widget())
        g_rcBarAtPress = bar->widget()->geometry();
}

// The new width is the width at press plus the horizontal offset, at least 1. Example: pressed at
// width 300, dragged 40 pixels left: dx = -40, the host becomes 260 wide and the control the bar's
// width at press minus 40.
void CAddToolWnd::mouseMoveEvent(QMouseEvent* event)
{
    Lock lock(g_AddonHostLock);
    if (!g_bHostDragging)
        return;
    const int dx = event->globalPosition().toPoint().x() - g_ptHostDragStart.x();
    orv::toolkit::CommandBar* bar = controlBar();
    // A host with a control is not resized while its bar widget is missing or no more than 30
    // pixels high.
    if (m_pControl && (!bar || !bar->widget() || bar->widget()->height() <= 30))
        return;
    raise();
    const int newWidth = std::max(1, g_rcHostAtPress.width() + dx);
    setFixedSize(newWidth, g_rcHostAtPress.height());
    show();
    if (m_pControl) {
        m_pControl->setWidth(g_rcBarAtPress.width() + dx);
        updateGeometry();
        bar->widget()->repaint();
    }
    if (parentWidget())
        parentWidget()->update();
}

// The control ends 10 wider than the host, and the host's width goes into the record's
// m_nToolbarWidth, which FormatAddonConfig writes out. The index is bounds-checked because the
// record list may have changed.
void CAddToolWnd::mouseReleaseEvent(QMouseEvent*)
{
    Lock lock(g_AddonHostLock);
    g_bHostDragging = false;
    g_ptHostDragStart = QPoint(-1, -1);
    releaseMouse();
    if (m_pControl)
        m_pControl->setWidth(width() + 10);
    if (m_nAddonIndex >= 0 && m_nAddonIndex < int(g_AddonItems.size()))
        g_AddonItems[size_t(m_nAddonIndex)]->m_nToolbarWidth = width();
}

CAddToolWnd* HostAddonToolbar(orv::toolkit::CommandBar* bar, int index, int width,
                              const std::function<void(unsigned textId)>& progress)
{
    const auto show = [&](unsigned id) {
        if (progress)
            progress(id);
    };
    // An out-of-range index or an add-on without a created instance gets no host.
    if (index < 0 || index >= int(g_AddonItems.size()))
        return nullptr;
    CAddonItem* item = g_AddonItems[size_t(index)].get();
    IAddonObjectWithSite* instance = item->m_pInstance;
    if (!instance || !bar || !bar->widget())
        return nullptr;
    auto* host = new CAddToolWnd(bar->widget(), item->m_strTitle, 300);
    // System colour is chosen only when the title equals that one fixed string exactly.
    host->m_bSystemColour = item->m_strTitle == QLatin1String("Google");

    show(57078);
    // The site's reference is released once SetSite returns, whether or not the add-on threw.
    if (IAddonUnknown* site = host->GetSite()) {
        try {
            instance->SetSite(site);
        } catch (...) {
            qWarning("Add-on %s raised an exception while it was sited", qPrintable(item->m_strClsid));
        }
        site->Release();
    }
    bar->setFlags((bar->flags() | 0x100000) & ~0x2C);

    show(57079);
    QWidget* window = nullptr;
    IAddonDockingWindow* docking = nullptr;
    bool failed = false;
    // The docking-window interface is tried first and kept for ShowDW; then the OLE window, then
    // the desk band. A desk band that cannot give its window is not a failure; it just leaves the
    // host without one.
    try {
        void* object = nullptr;
        if (instance->QueryInterface(IID_IAddonDockingWindow, &object) == ADDON_S_OK) {
            docking = static_cast<IAddonDockingWindow*>(object);
            failed = !AddonSucceeded(docking->GetWindow(reinterpret_cast<void**>(&window)));
        } else if (instance->QueryInterface(IID_IAddonOleWindow, &object) == ADDON_S_OK) {
            auto* oleWindow = static_cast<IAddonOleWindow*>(object);
            failed = !AddonSucceeded(oleWindow->GetWindow(reinterpret_cast<void**>(&window)));
            oleWindow->Release();
        } else if (instance->QueryInterface(IID_IAddonDeskBand, &object) == ADDON_S_OK) {
            auto* band = static_cast<IAddonDeskBand*>(object);
            if (!AddonSucceeded(band->GetWindow(reinterpret_cast<void**>(&window))))
                window = nullptr;
            band->Release();
        }
    } catch (...) {
        failed = true;
    }
    // Only a failed or throwing GetWindow from the first two interfaces deletes the host; the
    // record is left untouched and the caller handles null.
    if (failed) {
        if (docking)
            docking->Release();
        delete host;
        return nullptr;
    }

    // The add-on's window is sized to the total width of its descendants plus 100; a host without
    // a window takes the requested width plus 5.
    if (window) {
        window->setParent(host);
        window->setGeometry(0, 0, CAddToolWnd::SumChildWidths(window) + 100, 25);
        window->show();
        if (docking)
            docking->ShowDW(true);
    } else {
        host->setFixedSize(width + 5, 25);
        host->show();
    }

    show(57080);
    void* object = nullptr;
    if (instance->QueryInterface(IID_IAddonDeskBand, &object) == ADDON_S_OK) {
        auto* band = static_cast<IAddonDeskBand*>(object);
        int height = 25;
        try {
            AddonBandInfo info;
            info.mask = ADDON_DBIM_MINSIZE | ADDON_DBIM_MAXSIZE | ADDON_DBIM_ACTUAL | ADDON_DBIM_TITLE;
            // Example: actualHeight 0 and minHeight 22 give 22; a failed or throwing call keeps
            // 25.
            if (AddonSucceeded(band->GetBandInfo(0, ADDON_DBIF_VIEWMODE_NORMAL, &info)))
                height = info.actualHeight > 0 ? info.actualHeight : info.minHeight;
        } catch (...) {
            qWarning("Add-on %s raised an exception while it gave its band information", qPrintable(item->m_strClsid));
        }
        band->Release();
        host->setFixedSize(width + 5, height);
        host->show();
        host->repaint();
        if (window)
            window->resize(width, height);
    }

    auto* control = new orv::toolkit::WidgetControl(42826, host);
    control->setTemporary(true);
    bar->insertControl(control);
    control->setCaption(item->m_strTitle);
    control->setEnabled(true);
    control->setFlags(8 | orv::toolkit::FlagStretched);

    // Attach takes its own reference to the instance; the docking reference is released only after
    // ShowDW has used it.
    host->Attach(instance, window, control, index);
    item->m_pToolbarHost = host;
    if (docking)
        docking->Release();
    return host;
}

void RemoveAddonToolbarHost(CAddonItem* item)
{
    // qobject_cast gives null for a null or non-host pointer, and then only the instance is
    // released. The record's pointer is cleared first, so the destructor's check finds nothing to
    // clear.
    if (auto* host = qobject_cast<CAddToolWnd*>(item->m_pToolbarHost)) {
        item->m_pToolbarHost = nullptr;
        host->setProperty("addonHost", QVariant());
        orv::toolkit::Control* control = host->m_pControl;
        if (control && control->parentBar())
            control->parentBar()->removeControl(control); // deletes the host with it
        else
            delete host;
    }
    ReleaseAddonInstance(item);
}
