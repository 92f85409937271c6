#include "InetTools.h"

#include "platform/inet/InetState.h"
#include "platform/os/Launcher.h"
#include "platform/os/PathNames.h"
#include "platform/os/TextFiles.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryValues.h"
#include "platform/webcontrol/WebProfile.h"
#include "platform/os/UnaskedWindows.h"
#include "system/FolderHelpers.h"

#include <QCoreApplication>
#include <QProcess>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QWidget>

namespace {

const QString kBrowserKey = QStringLiteral("Software\\Microsoft\\Internet Explorer");
const QString kStylesKey = QStringLiteral("Styles");
const QString kUseValue = QStringLiteral("Use My Stylesheet");
const QString kSheetValue = QStringLiteral("User Stylesheet");
const QString kMailProgram = QStringLiteral("xdg-email");

struct KeyCloser
{
    HKEY key = nullptr;
    ~KeyCloser()
    {
        if (key)
            RegCloseKey(key);
    }
};

} // namespace

void CInetTools::SetUserStyleSheet(BOOL bUse, BOOL bBroadcast)
{
    KeyCloser browser;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kBrowserKey, 0, KEY_WRITE, &browser.key) != ERROR_SUCCESS)
        return;
    KeyCloser styles;
    if (RegCreateKeyEx(browser.key, kStylesKey, 0, QString(), REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                       &styles.key, nullptr)
        != ERROR_SUCCESS)
        return;
    orv::registry::values::writeDword(styles.key, kUseValue, bUse ? 1 : 0);
    if (bUse)
        orv::registry::values::writeString(styles.key, kSheetValue, GetConfigFolder() + QStringLiteral("tables.css"));
    if (bBroadcast)
        ApplyUserStyleSheet();
}

void CInetTools::ApplyUserStyleSheet()
{
    QString css;
    HKEY styles = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kBrowserKey + QStringLiteral("\\") + kStylesKey, 0, KEY_READ, &styles)
        == ERROR_SUCCESS) {
        DWORD use = 0;
        QString path;
        if (orv::registry::values::readDword(styles, kUseValue, &use) && use != 0
            && orv::registry::values::readString(styles, kSheetValue, &path) && !path.isEmpty()) {
            if (!orv::os::readTextFile(orv::os::resolvePath(path), &css))
                qWarning("The user style sheet %s could not be read", qPrintable(path));
        }
        RegCloseKey(styles);
    }
    orv::webcontrol::WebProfile::whenCreated([css](orv::webcontrol::WebProfile& profile) {
        profile.setUserStyleSheet(css);
    });
}

BOOL CInetTools::SetWorkOffline(BOOL bOffline)
{
    using namespace orv::inet;
    INTERNET_CONNECTED_INFO info;
    const BOOL queried = InternetQueryConnectedState(&info);
    const bool offline = queried && (info.dwConnectedState & INTERNET_STATE_DISCONNECTED_BY_USER) != 0;
    if (offline == (bOffline != FALSE))
        return queried;
    INTERNET_CONNECTED_INFO wanted;
    if (bOffline) {
        wanted.dwConnectedState = INTERNET_STATE_DISCONNECTED_BY_USER;
        wanted.dwFlags = ISO_FORCE_DISCONNECTED;
    } else {
        wanted.dwConnectedState = INTERNET_STATE_CONNECTED;
        wanted.dwFlags = 0;
    }
    return InternetSetConnectedState(wanted);
}

namespace {

// The hand-over of one message to the mail program, waited for by its signals. It tells its
// answer once, to an owner that still exists; a mail program still running then is left to end
// on its own, and is only reaped.
class MailHandOver : public QObject
{
public:
    MailHandOver(QWidget* owner, std::function<void(bool)> done)
        : QObject(QCoreApplication::instance()), m_owner(owner), m_done(std::move(done))
    {
        connect(&m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
            // Any failure, a refused login of the mail program included, is a failure.
            answer(status == QProcess::NormalExit && exitCode == 0);
        });
        connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                answer(false);
        });
        // Still running then: the mail program has the message.
        m_answerTime.setSingleShot(true);
        connect(&m_answerTime, &QTimer::timeout, this, [this] { answer(true); });
    }
    // At the program's exit the process still running is ended by its own destruction, which
    // reports it ended: no answer then.
    ~MailHandOver() override { QObject::disconnect(&m_process, nullptr, this, nullptr); }

    void start(const QString& program, const QStringList& arguments)
    {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setStandardInputFile(QProcess::nullDevice());
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_answerTime.start(CInetTools::kMailAnswerMs);
        m_process.start();
    }

private:
    void answer(bool taken)
    {
        if (m_answered)
            return;
        m_answered = true;
        m_answerTime.stop();
        if (m_process.state() == QProcess::NotRunning)
            deleteLater();
        else
            connect(&m_process, &QProcess::finished, this, &QObject::deleteLater);
        // Told after the call that started it has returned, and only to an owner still there.
        if (m_owner && m_done)
            QTimer::singleShot(0, m_owner, [done = std::exchange(m_done, {}), taken] {
                // The mail program answers when it ends, whatever the user is doing by then.
                const orv::os::UnaskedWork unasked;
                done(taken);
            });
    }

    QProcess m_process;
    QTimer m_answerTime;
    QPointer<QWidget> m_owner;
    std::function<void(bool)> m_done;
    bool m_answered = false;
};

} // namespace

bool CInetTools::SendMailWithMapi(const QString& subject, const QString& text, const QString& attachment,
                                  QWidget* owner, std::function<void(bool taken)> done)
{
    if (!owner)
        return false;
    const QString program = QStandardPaths::findExecutable(kMailProgram);
    if (program.isEmpty()) {
        // No mail hand-over program: a mail address opens the desktop's mail handler, which
        // cannot take an attachment.
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("subject"), subject);
        if (!text.isEmpty())
            query.addQueryItem(QStringLiteral("body"), text);
        QUrl url(QStringLiteral("mailto:"));
        url.setQuery(query);
        const bool opened = orv::os::openDocument(url);
        QTimer::singleShot(0, owner, [done = std::move(done), opened] {
            if (done)
                done(opened);
        });
        return true;
    }
    QStringList arguments;
    arguments << QStringLiteral("--utf8") << QStringLiteral("--subject") << subject;
    if (!text.isEmpty())
        arguments << QStringLiteral("--body") << text;
    if (!attachment.isEmpty())
        arguments << QStringLiteral("--attach") << attachment;
    (new MailHandOver(owner, std::move(done)))->start(program, arguments);
    return true;
}
