#include "InetTools.h"

#include "platform/inet/InetState.h"
#include "platform/os/Launcher.h"
#include "platform/os/PathNames.h"
#include "platform/os/TextFiles.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryValues.h"
#include "platform/webcontrol/WebProfile.h"
#include "system/FolderHelpers.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>
#include <QWidget>

namespace {

const QString kBrowserKey = QStringLiteral("Software\\Microsoft\\Internet Explorer");
const QString kStylesKey = QStringLiteral("Styles");
const QString kUseValue = QStringLiteral("Use My Stylesheet");
const QString kSheetValue = QStringLiteral("User Stylesheet");
const QString kMailProgram = QStringLiteral("xdg-email");
// How long the mail program may take to say whether it took the message; one still running
// then has opened the message.
constexpr int kMailAnswerMs = 10000;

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

bool CInetTools::SendMailWithMapi(const QString& subject, const QString& text, const QString& attachment,
                                  QWidget* owner)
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
        return orv::os::openDocument(url);
    }
    QStringList arguments;
    arguments << QStringLiteral("--utf8") << QStringLiteral("--subject") << subject;
    if (!text.isEmpty())
        arguments << QStringLiteral("--body") << text;
    if (!attachment.isEmpty())
        arguments << QStringLiteral("--attach") << attachment;

    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    if (!process->waitForFinished(kMailAnswerMs)) {
        // Still running: the mail program has the message; the process ends on its own.
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return true;
    }
    // Any failure, a refused login of the mail program included, is a failure.
    const bool ok = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    delete process;
    return ok;
}
