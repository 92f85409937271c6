// A small add-on library for the tests, built the way an add-on author would build one: it
// includes only the add-on interface and Qt Widgets for its band's window.
//
// Classes (see TestAddonIds.h):
//   band     object with site, desk band, command target; its window asks the browser for the
//            location and navigates
//   helper   object with site only; tells the log the location when it is sited
//   command  command target only (no site): its default command writes "command exec"
//   broken   its class object creates no instance
//   throws   its class object request raises an exception
//   failing  command target whose default command fails
// What happens is appended, one line each, to the file named by ORV_TEST_ADDON_LOG.

#include "TestAddonIds.h"

#include "addons/AddonInterface.h"
#include "addons/AddonObject.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

// Appends one line to the file that ORV_TEST_ADDON_LOG names. If the variable is unset or the file
// cannot be opened for append, the line is dropped, so the add-on works the same with or without a
// log. The QFile is opened and closed on each call, so each line is written out before the call
// returns and a test can read the log while the program still runs.
void log(const QByteArray& line)
{
    const char* path = std::getenv("ORV_TEST_ADDON_LOG");
    if (!path)
        return;
    QFile file(QString::fromLocal8Bit(path));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line + '\n');
}

// Matches two class ids with the same AddonIidIn rule that interface ids use, so class ids are
// compared the same way as interface ids.
bool is(const char* a, const char* b)
{
    return AddonIidIn(a, {b});
}

// Reads the browser's URL, or its title when title is true, into a 1024-byte stack buffer. A null
// browser gives "(no browser)" and any result other than ADDON_S_OK gives "(none)", so a log line
// always has some text. The reported length is not used: QByteArray takes the bytes up to the
// first zero.
QByteArray browserText(IAddonWebBrowser* browser, bool title)
{
    if (!browser)
        return "(no browser)";
    char buffer[1024];
    std::uint32_t length = 0;
    const AddonResult result = title ? browser->GetLocationName(buffer, sizeof buffer, &length)
                                     : browser->GetLocationURL(buffer, sizeof buffer, &length);
    if (result != ADDON_S_OK)
        return "(none)";
    return QByteArray(buffer);
}

// The browser the site leads to: asked of the service provider, else of the site itself.
IAddonWebBrowser* browserOf(IAddonUnknown* site)
{
    IAddonWebBrowser* browser = nullptr;
    IAddonServiceProvider* provider = nullptr;
    // The provider is released as soon as it has been asked. Only the browser reference, if there
    // is one, leaves this function, and the caller owns it.
    if (site->QueryInterface(IID_IAddonServiceProvider, reinterpret_cast<void**>(&provider)) == ADDON_S_OK) {
        provider->QueryService(SID_SAddonWebBrowserApp, IID_IAddonWebBrowser, reinterpret_cast<void**>(&browser));
        provider->Release();
    }
    // This fallback runs when there is no provider or when QueryService left browser null, so a
    // site that is itself the browser also works.
    if (!browser)
        site->QueryInterface(IID_IAddonWebBrowser, reinterpret_cast<void**>(&browser));
    return browser;
}

// Serves three interfaces from one object and builds its Qt window only on the first GetWindow. It
// keeps one reference on its site and one on the browser found through that site, and it swaps
// them when it is sited again.
class Band final : public CAddonObject<IAddonObjectWithSite, IAddonDeskBand, IAddonCommandTarget>
{
public:
    Band() { log("band created"); }
    ~Band() override
    {
        // The browser reference is dropped first. Deleting through data() does nothing if the
        // window was never made or was already deleted, because the QPointer is null in those
        // cases.
        setBrowser(nullptr);
        delete m_window.data();
        log("band destroyed");
    }

    // Each id maps to the base that carries its table. Unknown and site ids both answer with the
    // site base, and the desk band's two parent interfaces answer with the desk band base. An
    // unknown id passes a null answer on to Answer.
    AddonResult QueryInterface(const char* iid, void** object) override
    {
        void* answer = nullptr;
        if (AddonIidIn(iid, {IID_IAddonUnknown, IID_IAddonObjectWithSite}))
            answer = static_cast<IAddonObjectWithSite*>(this);
        else if (AddonIidIn(iid, {IID_IAddonDeskBand, IID_IAddonDockingWindow, IID_IAddonOleWindow}))
            answer = static_cast<IAddonDeskBand*>(this);
        else if (AddonIidIn(iid, {IID_IAddonCommandTarget}))
            answer = static_cast<IAddonCommandTarget*>(this);
        return Answer(object, answer);
    }

    // The old site is released before the new pointer is stored. A null site also drops the
    // browser. A real site gets its own AddRef, and the browser is looked up again through it,
    // which replaces the earlier browser and releases it.
    AddonResult SetSite(IAddonUnknown* site) override
    {
        if (m_site)
            m_site->Release();
        m_site = site;
        if (!site) {
            setBrowser(nullptr);
            log("band unsited");
            return ADDON_S_OK;
        }
        site->AddRef();
        setBrowser(browserOf(site));
        log("band sited " + QByteArray(m_browser ? "with browser" : "without browser"));
        return ADDON_S_OK;
    }
    AddonResult GetSite(const char* iid, void** site) override
    {
        // Without a site, the out pointer is nulled and ADDON_E_FAIL is returned. Otherwise the
        // site itself is asked for the wanted interface.
        if (!m_site) {
            *site = nullptr;
            return ADDON_E_FAIL;
        }
        return m_site->QueryInterface(iid, site);
    }

    AddonResult GetWindow(void** window) override
    {
        // The window is made on the first call and kept. Later calls return the same widget until
        // CloseDW deletes it, and the call after that builds a new one.
        if (!m_window)
            makeWindow();
        *window = m_window.data();
        return ADDON_S_OK;
    }
    AddonResult ContextSensitiveHelp(bool) override { return ADDON_S_OK; }
    AddonResult ShowDW(bool show) override
    {
        // Only a window that has been made is shown or hidden, but the log line is written either
        // way, so each call appears in the log.
        if (m_window)
            m_window->setVisible(show);
        log(show ? "band shown" : "band hidden");
        return ADDON_S_OK;
    }
    AddonResult CloseDW(std::uint32_t) override
    {
        // After this delete the QPointer reads null, so ShowDW and the destructor skip the window.
        delete m_window.data();
        return ADDON_S_OK;
    }
    AddonResult GetBandInfo(std::uint32_t, std::uint32_t, AddonBandInfo* info) override
    {
        info->minWidth = 50;
        info->minHeight = 22;
        info->maxWidth = -1;
        info->maxHeight = 40;
        info->actualWidth = 200;
        info->actualHeight = 26;
        // snprintf is bounded by the field's size, so the title always ends in a zero even if it
        // were longer.
        std::snprintf(info->title, sizeof info->title, "Test Band");
        return ADDON_S_OK;
    }

    AddonResult QueryStatus(const char*, std::uint32_t, std::uint32_t* flags) override
    {
        *flags = 3;
        return ADDON_S_OK;
    }
    AddonResult Exec(const char*, std::uint32_t command, std::uint32_t) override
    {
        // For example, command 7 writes "band exec 7". The group and option are ignored and the
        // call always succeeds.
        log("band exec " + QByteArray::number(command));
        return ADDON_S_OK;
    }

private:
    // Takes over the reference the caller passes and releases the one held before, so a result
    // from browserOf must not also be released by its caller.
    void setBrowser(IAddonWebBrowser* browser)
    {
        if (m_browser)
            m_browser->Release();
        m_browser = browser;
    }

    // An address box with buttons that drive the browser, and a label that shows where it is.
    void makeWindow()
    {
        auto* window = new QWidget;
        window->setObjectName(QStringLiteral("testBand"));
        auto* layout = new QHBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* address = new QLineEdit(window);
        address->setObjectName(QStringLiteral("address"));
        layout->addWidget(address);
        auto* where = new QLabel(window);
        where->setObjectName(QStringLiteral("where"));
        // Each button's label is also its object name, so a test can find it. On a click the
        // button runs action on m_browser as it is at that moment, not as it was when the button
        // was made. With no browser the result is ADDON_E_FAIL, and either way "band call R" is
        // logged with the numeric result.
        const auto button = [&](const char* name, auto action) {
            auto* pushButton = new QPushButton(QString::fromLatin1(name), window);
            pushButton->setObjectName(QString::fromLatin1(name));
            layout->addWidget(pushButton);
            // window is the connection's context, so the connection goes away when the window is
            // deleted.
            QObject::connect(pushButton, &QPushButton::clicked, window, [this, action] {
                const AddonResult result = m_browser ? action(m_browser) : ADDON_E_FAIL;
                log("band call " + QByteArray::number(result));
            });
        };
        // The address text is passed as UTF-8. The temporary QByteArray lives until Navigate
        // returns.
        button("go", [address](IAddonWebBrowser* browser) { return browser->Navigate(address->text().toUtf8().constData()); });
        button("back", [](IAddonWebBrowser* browser) { return browser->GoBack(); });
        button("forward", [](IAddonWebBrowser* browser) { return browser->GoForward(); });
        button("refresh", [](IAddonWebBrowser* browser) { return browser->Refresh(); });
        button("stop", [](IAddonWebBrowser* browser) { return browser->Stop(); });
        // Puts "URL | title" in the label, with each part falling back as browserText does. It
        // always reports ADDON_S_OK.
        button("locate", [where, this](IAddonWebBrowser* browser) {
            where->setText(QString::fromUtf8(browserText(browser, false) + " | " + browserText(browser, true)));
            return ADDON_S_OK;
        });
        // The label is added after the buttons, so it ends the row.
        layout->addWidget(where);
        m_window = window;
    }

    IAddonUnknown* m_site = nullptr;
    IAddonWebBrowser* m_browser = nullptr;
    // Turns null by itself when the widget is deleted by anyone, which is what the null checks in
    // GetWindow, ShowDW and the destructor rely on.
    QPointer<QWidget> m_window;
};

// Holds a site reference as Band does, but no browser. It looks the browser up only while being
// sited, logs its URL, and then releases it.
class Helper final : public CAddonObject<IAddonObjectWithSite>
{
public:
    ~Helper() override
    {
        if (m_site)
            m_site->Release();
        log("helper destroyed");
    }
    AddonResult QueryInterface(const char* iid, void** object) override
    {
        return Answer(object, AddonIidIn(iid, {IID_IAddonUnknown, IID_IAddonObjectWithSite}) ? static_cast<IAddonObjectWithSite*>(this) : nullptr);
    }
    AddonResult SetSite(IAddonUnknown* site) override
    {
        if (m_site)
            m_site->Release();
        m_site = site;
        if (!site) {
            log("helper unsited");
            return ADDON_S_OK;
        }
        site->AddRef();
        IAddonWebBrowser* browser = browserOf(site);
        log("helper sited at " + browserText(browser, false));
        if (browser)
            browser->Release();
        return ADDON_S_OK;
    }
    AddonResult GetSite(const char* iid, void** site) override
    {
        if (!m_site) {
            *site = nullptr;
            return ADDON_E_FAIL;
        }
        return m_site->QueryInterface(iid, site);
    }

private:
    IAddonUnknown* m_site = nullptr;
};

// One class serves both the command and the failing kinds. When m_fails is set, Exec returns
// ADDON_E_FAIL before anything is logged.
class Command final : public CAddonObject<IAddonCommandTarget>
{
public:
    explicit Command(bool fails) : m_fails(fails) {}
    AddonResult QueryInterface(const char* iid, void** object) override
    {
        return Answer(object, AddonIidIn(iid, {IID_IAddonUnknown, IID_IAddonCommandTarget}) ? static_cast<IAddonCommandTarget*>(this) : nullptr);
    }
    AddonResult QueryStatus(const char*, std::uint32_t, std::uint32_t* flags) override
    {
        *flags = 3;
        return ADDON_S_OK;
    }
    AddonResult Exec(const char* group, std::uint32_t command, std::uint32_t option) override
    {
        if (m_fails)
            return ADDON_E_FAIL;
        // A null group is logged as "-". For example, a null group with command 0 and option 2
        // writes "command exec - 0 2".
        log("command exec " + QByteArray(group ? group : "-") + ' ' + QByteArray::number(command) + ' '
            + QByteArray::number(option));
        return ADDON_S_OK;
    }

private:
    bool m_fails;
};

// There is no kind for the throwing class, because that request raises before any factory is made.
enum class Kind { Band, Helper, Command, Broken, Failing };

class Factory final : public CAddonObject<IAddonClassFactory>
{
public:
    explicit Factory(Kind kind) : m_kind(kind) {}
    AddonResult QueryInterface(const char* iid, void** object) override
    {
        return Answer(object, AddonIidIn(iid, {IID_IAddonUnknown, IID_IAddonClassFactory}) ? static_cast<IAddonClassFactory*>(this) : nullptr);
    }
    // The out pointer is nulled first, so every failure leaves it null, and aggregation is
    // refused. The new object is asked for iid and then released once, so it lives on only through
    // whatever reference the query handed out.
    AddonResult CreateInstance(IAddonUnknown* outer, const char* iid, void** object) override
    {
        *object = nullptr;
        if (outer)
            return ADDON_E_NOAGGREGATION;
        IAddonUnknown* made = nullptr;
        switch (m_kind) {
        case Kind::Band:
            // The cast picks one base so the conversion to IAddonUnknown is not ambiguous, since
            // Band derives from three interfaces.
            made = static_cast<IAddonObjectWithSite*>(new Band);
            break;
        case Kind::Helper:
            made = new Helper;
            break;
        case Kind::Command:
        case Kind::Failing:
            made = new Command(m_kind == Kind::Failing);
            break;
        case Kind::Broken:
            // Fails before anything is made, so no object is left behind.
            return ADDON_E_FAIL;
        }
        const AddonResult result = made->QueryInterface(iid, object);
        made->Release();
        return result;
    }
    AddonResult LockServer(bool) override { return ADDON_S_OK; }

private:
    Kind m_kind;
};

} // namespace

// The exported entry point. The out pointer is nulled, the interface version must match exactly,
// and the class id picks a kind. A new Factory is then queried for iid and released, following the
// same pattern as CreateInstance. Unknown classes get ADDON_E_CLASSNOTAVAILABLE, and the throwing
// class raises std::runtime_error out of this extern "C" function.
extern "C" __attribute__((visibility("default"))) AddonResult OrvAddonGetClassObject(std::int32_t version,
                                                                                    const char* clsid,
                                                                                    const char* iid, void** object)
{
    *object = nullptr;
    if (version != ORV_ADDON_INTERFACE_VERSION)
        return ADDON_E_VERSION;
    Kind kind;
    if (is(clsid, ORV_TEST_ADDON_BAND))
        kind = Kind::Band;
    else if (is(clsid, ORV_TEST_ADDON_HELPER))
        kind = Kind::Helper;
    else if (is(clsid, ORV_TEST_ADDON_COMMAND))
        kind = Kind::Command;
    else if (is(clsid, ORV_TEST_ADDON_BROKEN))
        kind = Kind::Broken;
    else if (is(clsid, ORV_TEST_ADDON_FAILING))
        kind = Kind::Failing;
    else if (is(clsid, ORV_TEST_ADDON_THROWS))
        throw std::runtime_error("test add-on: class object refused");
    else
        return ADDON_E_CLASSNOTAVAILABLE;
    auto* factory = new Factory(kind);
    const AddonResult result = factory->QueryInterface(iid, object);
    factory->Release();
    return result;
}
