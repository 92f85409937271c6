/*
 * Decides whether this program is the desktop's default web browser, offers to make it so, and
 * does it when asked. The answer comes first from the desktop's settings tool, using a check
 * StartDefaultBrowserCheck may have started early, which askDesktop then collects. Failing that,
 * it comes from the registry store's http open command. The answer is cached in g_knownAnswer
 * until ForgetDefaultBrowserAnswer, the test override or MakeDefaultBrowser clears it.
 * MakeDefaultBrowser writes http and https associations and asks the tool to set the default, and
 * CheckDefaultBrowser shows the dialog when checks are on and the answer is no.
 */
#include "DefaultBrowser.h"

#include "settings/FrameSettings.h"

#include "platform/os/KnownFolders.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryValues.h"

#include "ui_35015.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QStyle>

#include <memory>
#include <optional>

// Set to 1 only when the registry store names this program or MakeDefaultBrowser succeeds; nothing
// here sets it back to 0.
int g_bIsDefaultBrowser = 0;

namespace {

// Ten seconds for the tool; after that it is killed and treated as giving no answer.
constexpr int kDesktopToolTimeoutMs = 10000;

QString g_desktopSettingsProgram;
// The cached answer; when empty, the next IsDefaultBrowser asks again.
std::optional<bool> g_knownAnswer;
// The desktop's answer asked for early in the start, not yet taken; the application object
// owns it until then, so a start that ends before taking it ends it too.
QPointer<QProcess> g_pendingCheck;

void dropPendingCheck()
{
    // Deleting a QProcess ends the process if it still runs, and deleting null does nothing; clear
    // then drops the guarded pointer.
    delete g_pendingCheck.data();
    g_pendingCheck.clear();
}

QString desktopSettingsProgram()
{
    if (!g_desktopSettingsProgram.isEmpty())
        return g_desktopSettingsProgram;
    // The test override, when set, replaces the search on the path; an empty result means there is
    // no tool.
    return QStandardPaths::findExecutable(QStringLiteral("xdg-settings"));
}

struct ToolResult
{
    bool ran = false;
    int exitCode = -1;
    QString output;
};

// Starts the desktop's tool; nullptr when there is none.
std::unique_ptr<QProcess> startDesktopSettings(const QStringList& arguments)
{
    const QString program = desktopSettingsProgram();
    if (program.isEmpty())
        return nullptr;
    auto process = std::make_unique<QProcess>();
    // The start is not waited on; a program that fails to start shows up in finishDesktopSettings
    // as a FailedToStart error.
    process->start(program, arguments);
    return process;
}

ToolResult finishDesktopSettings(QProcess* process)
{
    ToolResult result;
    if (!process)
        return result;
    // A check started early may have ended while an event loop ran; the waits answer false for a
    // process that is no longer running, so only one still running is waited for.
    if (process->state() != QProcess::NotRunning && !process->waitForFinished(kDesktopToolTimeoutMs)) {
        // On timeout the process is killed and given one more second to end, and the result stays
        // not ran.
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(1000);
        }
        return result;
    }
    if (process->error() == QProcess::FailedToStart)
        return result;
    // A crash counts as not ran; a normal exit keeps its code and trimmed output for the caller to
    // judge.
    result.ran = process->exitStatus() == QProcess::NormalExit;
    result.exitCode = process->exitCode();
    result.output = QString::fromLocal8Bit(process->readAllStandardOutput()).trimmed();
    return result;
}

ToolResult runDesktopSettings(const QStringList& arguments)
{
    const std::unique_ptr<QProcess> process = startDesktopSettings(arguments);
    return finishDesktopSettings(process.get());
}

QStringList checkArguments()
{
    return {QStringLiteral("check"), QStringLiteral("default-web-browser"), DefaultBrowserDesktopFile()};
}

// The desktop's answer, or nothing when it gives none.
std::optional<bool> askDesktop()
{
    // Ownership of an early check moves here and the global is cleared, so it is collected only
    // once; without one, the check runs now and blocks for up to the timeout.
    const std::unique_ptr<QProcess> pending(g_pendingCheck.data());
    g_pendingCheck.clear();
    const ToolResult result = pending ? finishDesktopSettings(pending.get()) : runDesktopSettings(checkArguments());
    // Only exit code 0 with output exactly "yes" or "no" counts as an answer; anything else falls
    // through to the registry store.
    if (!result.ran || result.exitCode != 0)
        return std::nullopt;
    if (result.output == QLatin1String("yes"))
        return true;
    if (result.output == QLatin1String("no"))
        return false;
    return std::nullopt;
}

// The "http" open command of the registry store names the executable.
bool registryNamesProgram()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, QStringLiteral("http\\shell\\open\\command"), 0, KEY_READ, &key)
        != ERROR_SUCCESS)
        return false;
    QString command;
    const bool read = orv::registry::values::readString(key, QString(), &command);
    RegCloseKey(key);
    // True only when the default value of that key reads and contains that name; a missing key or
    // value gives false.
    return read && command.contains(QLatin1String("Ondrell"));
}

bool writeDefaultValue(const QString& path, const QString& value)
{
    HKEY key = nullptr;
    // The key under the current user is created if absent, and its default (unnamed) value is set.
    if (RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, QString(), REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                       nullptr)
        != ERROR_SUCCESS)
        return false;
    const bool written = orv::registry::values::writeString(key, QString(), value) == ERROR_SUCCESS;
    RegCloseKey(key);
    return written;
}

} // namespace

QString DefaultBrowserDesktopFile()
{
    return QStringLiteral("orvella.desktop");
}

void SetDesktopSettingsProgramForTests(const QString& program)
{
    g_desktopSettingsProgram = program;
    g_knownAnswer.reset();
    dropPendingCheck();
}

void ForgetDefaultBrowserAnswer()
{
    g_knownAnswer.reset();
    dropPendingCheck();
}

void StartDefaultBrowserCheck()
{
    // A setting of 0 turns checks off, and with an answer cached or a check pending nothing
    // starts, so repeated calls start at most one process.
    if (g_Settings.TestDefaultWebBrowser == 0 || g_knownAnswer || g_pendingCheck)
        return;
    std::unique_ptr<QProcess> process = startDesktopSettings(checkArguments());
    if (!process)
        return;
    // Parented to the application object, so a start that exits before askDesktop collects it
    // still ends the process.
    process->setParent(QCoreApplication::instance());
    g_pendingCheck = process.release();
}

BOOL IsDefaultBrowser()
{
    if (g_knownAnswer)
        return *g_knownAnswer ? TRUE : FALSE;
    bool answer = false;
    // A registry store that does not name this program gives false, and that false is cached like
    // any other answer.
    if (const std::optional<bool> desktop = askDesktop()) {
        answer = *desktop;
    } else if (registryNamesProgram()) {
        answer = true;
        g_bIsDefaultBrowser = 1;
    }
    g_knownAnswer = answer;
    return answer ? TRUE : FALSE;
}

BOOL MakeDefaultBrowser()
{
    const QString executable = orv::os::modulePath();
    if (executable.isEmpty())
        return FALSE;
    // For executable /opt/x/app this gives "/opt/x/app" "%1" and, for the icon, "/opt/x/app",0.
    const QString command = QLatin1Char('"') + executable + QStringLiteral("\" \"%1\"");
    const QString icon = QLatin1Char('"') + executable + QStringLiteral("\",0");
    // Both schemes are tried even when one fails; failures are only logged, and the return value
    // follows the tool alone.
    for (const QString& scheme : {QStringLiteral("http"), QStringLiteral("https")}) {
        const QString classKey = QStringLiteral("Software\\Classes\\") + scheme;
        if (!writeDefaultValue(classKey + QStringLiteral("\\shell\\open\\command"), command)
            || !writeDefaultValue(classKey + QStringLiteral("\\DefaultIcon"), icon))
            qWarning("Default browser: the %s association could not be stored", qPrintable(scheme));
    }
    // The desktop's own setting is what other programs follow; an answer asked for before it
    // changes would be stale.
    dropPendingCheck();
    const ToolResult result = runDesktopSettings(
        {QStringLiteral("set"), QStringLiteral("default-web-browser"), DefaultBrowserDesktopFile()});
    const bool made = result.ran && result.exitCode == 0;
    // Cleared before the result is judged, so after a failed set the next IsDefaultBrowser asks
    // afresh.
    g_knownAnswer.reset();
    if (!made) {
        qWarning("Default browser: the desktop did not take %s", qPrintable(DefaultBrowserDesktopFile()));
        return FALSE;
    }
    g_bIsDefaultBrowser = 1;
    g_knownAnswer = true;
    return TRUE;
}

BOOL CheckDefaultBrowser()
{
    // FALSE both when checks are off and when this is already the default; the dialog is not shown
    // in either case.
    if (g_Settings.TestDefaultWebBrowser == 0 || IsDefaultBrowser())
        return FALSE;
    CDefaultBrowser dialog;
    // Only a setting of exactly 1 shows the box checked.
    dialog.m_bCheckAgain = g_Settings.TestDefaultWebBrowser == 1 ? 1 : 0;
    BOOL made = FALSE;
    if (dialog.DoModal() == IDOK) {
        made = MakeDefaultBrowser();
        if (!made)
            AfxMessageBox(QStringLiteral("Orvella could not be made your default browser."), MB_OK | MB_ICONWARNING);
    }
    // Stored after either button, so unchecking the box and cancelling turns later checks off.
    g_Settings.TestDefaultWebBrowser = dialog.m_bCheckAgain;
    return made;
}

CDefaultBrowser::CDefaultBrowser(QWidget* parent)
    : CDialog(IDD, &SetupDialogTemplate<Ui::Dialog35015>, parent)
{
}

BOOL CDefaultBrowser::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The question icon is drawn from the style at message-box size; a template without that label
    // skips it.
    if (auto* icon = qobject_cast<QLabel*>(GetDlgItem(IDC_QUESTION_ICON))) {
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(size, size));
    }
    CheckDlgButton(IDC_CHECK_AGAIN, m_bCheckAgain ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void CDefaultBrowser::StoreCheckBox()
{
    // OK and Cancel both store the box before closing, so CheckDefaultBrowser reads the user's
    // choice either way.
    m_bCheckAgain = IsDlgButtonChecked(IDC_CHECK_AGAIN) == BST_CHECKED ? 1 : 0;
}

void CDefaultBrowser::OnOK()
{
    StoreCheckBox();
    CDialog::OnOK();
}

void CDefaultBrowser::OnCancel()
{
    StoreCheckBox();
    CDialog::OnCancel();
}
