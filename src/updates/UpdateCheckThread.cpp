/*
 * Runs the background update and alert checks on a worker thread. Start launches
 * UpdateAlertThreadProc, which waits, runs the update check, waits again, runs the alert check,
 * and posts each positive result to the receiver as a queued call. Every wait goes through Wait,
 * on a condition variable. Every download goes through Fetch, which records the live transfer in
 * m_transfer under m_lock so that Stop can abort it. m_stop, guarded by the same lock, is the one
 * stop signal.
 */
#include "UpdateCheckThread.h"

#include "UpdateRelease.h"
#include "UpdateTransfer.h"

#include "platform/inet/InetTransfer.h"
#include "platform/os/UnaskedWindows.h"

#include <QFile>
#include <QMetaObject>

#include <chrono>
#include <exception>

namespace {

// Each check has files of its own, so that the wizard and the two checks never share one.
const QString kUpdateFile = QStringLiteral("update-check.xml");
// Each run overwrites these fixed names in the settings' temp folder.
const QString kAlertFile = QStringLiteral("alert-info.xml");
const QString kAlertImage = QStringLiteral("alert.png");

} // namespace

bool ParseAlertDescription(const QString& text, AlertInfo& alert)
{
    int pos = 0;
    const QString alerts = ExtractXmlTag(text, QStringLiteral("alerts"), pos);
    // pos is reset because the search now runs in a different string, the inner text of "alerts".
    pos = 0;
    const QString notification = ExtractXmlTag(alerts, QStringLiteral("notification"), pos);
    // With no notification, alert is left unchanged.
    if (notification.isEmpty())
        return false;
    // Each child tag is searched from the start of the notification, so their order in it does not
    // matter.
    const auto value = [&notification](const char* tag) {
        int p = 0;
        return ExtractXmlTag(notification, QString::fromLatin1(tag), p).trimmed();
    };
    alert.date = value("date");
    alert.imageUrl = value("image");
    alert.url = value("url");
    return true;
}

CUpdateAlertThread::CUpdateAlertThread(QObject* receiver, BackgroundCheckSettings settings,
                                       std::function<void()> updateFound,
                                       std::function<void(const AlertInfo&)> alertFetched)
    : m_receiver(receiver), m_settings(std::move(settings)), m_updateFound(std::move(updateFound)),
      m_alertFetched(std::move(alertFetched))
{
}

CUpdateAlertThread::~CUpdateAlertThread()
{
    Stop();
}

void CUpdateAlertThread::Start()
{
    // A thread that has finished but not been joined still counts, so a new run needs Stop first.
    if (m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Clearing the flag lets a Start after a Stop run again.
        m_stop = false;
    }
    m_thread = std::thread([this] { UpdateAlertThreadProc(); });
}

void CUpdateAlertThread::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Fetch tests m_stop and publishes its transfer under this same lock, so either Fetch sees
        // the stop or Stop sees the transfer and aborts it.
        m_stop = true;
        if (m_transfer)
            m_transfer->abort();
    }
    m_wake.notify_all();
    // After one join the thread is no longer joinable, so a second Stop, such as the destructor's,
    // does not join again.
    if (m_thread.joinable())
        m_thread.join();
}

bool CUpdateAlertThread::Wait(int ms)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // The predicate makes the wait return at once when m_stop is already set; the result is true
    // only when the full time passed without a stop.
    return !m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop; });
}

bool CUpdateAlertThread::Fetch(const QString& address, const QString& file)
{
    // The transfer lives on this stack frame; m_transfer is cleared under the lock before return,
    // so Stop never aborts a destroyed object.
    orv::inet::Transfer transfer;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_stop)
            return false;
        m_transfer = &transfer;
    }
    UpdateFetchOptions options;
    options.transfer = &transfer;
    const bool ok = FetchUrlToFile(address, file, options) == UpdateFetchResult::Ok;
    std::lock_guard<std::mutex> lock(m_lock);
    m_transfer = nullptr;
    // A stop during the download makes the result false even when the file arrived.
    return ok && !m_stop;
}

void CUpdateAlertThread::UpdateAlertThreadProc()
{
    try {
        if (!Wait(m_settings.startDelayMs))
            return;
        // What the check finds is shown whatever the user is doing then.
        if (BackgroundUpdateCheck() && m_receiver)
            QMetaObject::invokeMethod(
                m_receiver.data(),
                [found = m_updateFound] {
                    const orv::os::UnaskedWork unasked;
                    found();
                },
                Qt::QueuedConnection);
        // The alert delay is waited whether or not the update check ran or found anything.
        if (!Wait(m_settings.alertDelayMs))
            return;
        AlertInfo alert;
        if (BackgroundAlertCheck(alert) && m_receiver) {
            // The posted call holds its own copies of the callback and the alert, independent of
            // this object.
            auto done = m_alertFetched;
            QMetaObject::invokeMethod(
                m_receiver.data(),
                [done, alert] {
                    const orv::os::UnaskedWork unasked;
                    done(alert);
                },
                Qt::QueuedConnection);
        }
    } catch (const std::exception&) {
        // A failure inside the check ends it silently.
    }
}

bool CUpdateAlertThread::BackgroundUpdateCheck()
{
    // A disabled check returns without waiting.
    if (!m_settings.UpdateCheckOnStart)
        return false;
    const QString path = m_settings.tempFolder + kUpdateFile;
    const QString signature = path + QStringLiteral(".sig");
    if (!Wait(m_settings.stepDelayMs))
        return false;
    // Both the description and its signature must arrive before verification; either failure ends
    // the check.
    if (!Fetch(m_settings.updateAddress, path) || !Fetch(SignatureAddressFor(m_settings.updateAddress), signature))
        return false;
    // Only a description signed with the update key is read.
    if (!VerifyDescriptionFile(path, signature))
        return false;
    if (!Wait(m_settings.stepDelayMs))
        return false;
    QString text;
    // ReadReleaseListFile gives true for a file that opened but was empty, and false both for text
    // read and for a file that could not be opened; the empty test also catches the unopened case.
    if (ReadReleaseListFile(path, text) || text.isEmpty())
        return false;
    QString latestDate;
    QString lastVersion;
    FindLatestRelease(text, latestDate, lastVersion);
    // Only the last release's version is compared; latestDate is not used here.
    return IsNewerVersion(m_settings.programVersion, lastVersion);
}

bool CUpdateAlertThread::BackgroundAlertCheck(AlertInfo& alert)
{
    if (!m_settings.DisplayAlerts)
        return false;
    const QString path = m_settings.tempFolder + kAlertFile;
    if (!Wait(m_settings.stepDelayMs) || !Fetch(m_settings.alertAddress, path) || !Wait(m_settings.stepDelayMs))
        return false;
    QString text;
    if (ReadReleaseListFile(path, text) || text.isEmpty())
        return false;
    // The parse result is ignored; without a notification, imageUrl stays empty and the picture
    // fetch decides the result.
    ParseAlertDescription(text, alert);
    // The image first: an alert whose picture cannot be fetched is not taken.
    alert.imagePath = m_settings.tempFolder + kAlertImage;
    return Fetch(alert.imageUrl, alert.imagePath);
}
