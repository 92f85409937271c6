#pragma once

// The background check: once per run it waits 3 s, looks for a newer release, waits 20 s and
// fetches the alert. It runs on a thread of its own, touches no widget and no setting, and
// hands its results to the user-interface thread by queued calls. Stop() ends it at once (the
// waits and a running transfer are interrupted) and joins it.

#include <QPointer>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace orv::inet { class Transfer; }

// What the check needs, copied on the user-interface thread before it starts.
struct BackgroundCheckSettings
{
    int UpdateCheckOnStart = 1;
    int DisplayAlerts = 1;
    QString programVersion;
    QString updateAddress;
    QString alertAddress;
    QString tempFolder; // private, ends in "/"
    int startDelayMs = 3000;
    int alertDelayMs = 20000;
    int stepDelayMs = 100;
};

// The alert values the check read; image is the downloaded picture's path.
struct AlertInfo
{
    QString date;
    QString imageUrl;
    QString url;
    QString imagePath;
};

// The alert description's first "notification" inside "alerts": date, image and url, each
// trimmed. False when there is none.
bool ParseAlertDescription(const QString& text, AlertInfo& alert);

class CUpdateAlertThread
{
public:
    // Both callbacks run on the receiver's thread; nothing runs once the receiver is gone.
    CUpdateAlertThread(QObject* receiver, BackgroundCheckSettings settings, std::function<void()> updateFound,
                       std::function<void(const AlertInfo&)> alertFetched);
    ~CUpdateAlertThread();
    CUpdateAlertThread(const CUpdateAlertThread&) = delete;
    CUpdateAlertThread& operator=(const CUpdateAlertThread&) = delete;

    void Start();
    void Stop();
    bool IsRunning() const { return m_thread.joinable(); }

    // The two checks, run on the calling thread. The update check is true when the signed
    // description's last release is newer than the program; the alert check fills alert when
    // its description and image arrived.
    bool BackgroundUpdateCheck();
    bool BackgroundAlertCheck(AlertInfo& alert);

private:
    void UpdateAlertThreadProc();
    // False when Stop() came during the wait.
    bool Wait(int ms);
    bool Fetch(const QString& address, const QString& file);

    QPointer<QObject> m_receiver;
    BackgroundCheckSettings m_settings;
    std::function<void()> m_updateFound;
    std::function<void(const AlertInfo&)> m_alertFetched;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    orv::inet::Transfer* m_transfer = nullptr; // under m_lock while a fetch runs
};
