#pragma once

#include "FtpTransferer.h"
#include "HttpDownloader.h"

#include <QString>

#include <functional>

#include <condition_variable>
#include <mutex>
#include <thread>

// What the hand-off of a page's download needs of the windows above it.
class IDownloadHandOffHost
{
public:
    virtual ~IDownloadHandOffHost() = default;
    // The open-or-save question and what follows from the answer; TRUE for Open or Save.
    virtual BOOL PromptDownload(const QString& url, const QString& name, const QString& size) = 0;
    // The active tab's loading animation. Any thread: the host moves the call to its own.
    virtual void ShowActiveLoadingIcon(bool start) = 0;
};

// The file name a Content-Disposition value gives ("filename*" first, then "filename"; a value
// without "=" is the name as a whole), reduced to one safe file name; empty when it names none.
QString FileNameFromContentDisposition(const QString& value);

// Learns the name and size of a download from its headers, on a thread of its own, while the
// caller waits at most kProbeWaitMs. It reads at most one block of the body, into a temporary
// file that it deletes.
class CDM_Info : public CHttpDownloader, public CFTPTransferer
{
public:
    static constexpr int kProbeWaitMs = 10000;

    explicit CDM_Info(IDownloadHandOffHost* host = nullptr);
    ~CDM_Info() override;

    // False only when the probe thread cannot be started; name or size are empty when the
    // answer did not come.
    bool Probe(const QString& url, QString& name, QString& size);

    // The wait; tests shorten it.
    int m_nWaitMs = kProbeWaitMs;

protected:
    void OnProgress(ULONGLONG done, bool totalKnown, ULONGLONG total) override;

private:
    void Run();
    void SetAnswer();

    IDownloadHandOffHost* m_pHost;
    std::thread m_thread;
    std::mutex m_answerLock;
    std::condition_variable m_answerChanged;
    bool m_bAnswered = false;
    bool m_bFtp = false;
    QString m_strDisposition;
    QString m_strSize;
};

// The download hook: takes a download a page starts, probes it and asks the user.
class CCustomDM
{
public:
    explicit CCustomDM(IDownloadHandOffHost* host) : m_pHost(host) {}

    // referrer and userAgent are the page's, cookies and logins the browser's. A download the
    // probe cannot start is dropped; the hook itself never fails.
    void Download(const QString& url, const QString& referrer = {}, const QString& userAgent = {},
                  std::function<QList<QByteArray>()> cookies = {}, CHttpDownloader::KnownLogins logins = {});

private:
    IDownloadHandOffHost* m_pHost;
};
