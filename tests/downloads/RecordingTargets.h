#pragma once

#include "downloads/DownloadManager.h"
#include "downloads/DownloadWindow.h"
#include "platform/framework/Messages.h"
#include "platform/inet/SpeedLimiter.h"

#include <QMutex>
#include <QMutexLocker>
#include <QWidget>

#include <atomic>
#include <functional>

namespace dltest {

struct PostedMessage
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Stands in for the Download Manager window: records what the engine posts and calls.
class RecordingWindow : public QWidget, public CMessageReceiver, public IDownloadWindow
{
public:
    RecordingWindow() : CMessageReceiver(this) {}

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        messages.append({message, wParam, lParam});
        if (message == UM_DOWNLOAD_PROGRESS && onProgress)
            onProgress();
        return 0;
    }
    QWidget* DownloadWindow() override { return this; }
    void Show(bool show) override { shows.append(show); }
    void AddItem(const CUrl& record) override { added.append(record.m_strName); }
    void ClearFigures() override { ++figuresCleared; }

    QList<UINT> messageIds() const
    {
        QList<UINT> ids;
        for (const PostedMessage& m : messages)
            ids.append(m.message);
        return ids;
    }
    int count(UINT message) const { return int(messageIds().count(message)); }

    // Called on each progress message, where the real window reads the figures.
    std::function<void()> onProgress;
    QList<PostedMessage> messages;
    QList<bool> shows;
    QStringList added;
    int figuresCleared = 0;
};

// Stands in for the main frame.
class RecordingFrame : public QObject, public CMessageReceiver
{
public:
    RecordingFrame() : CMessageReceiver(this) {}
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override
    {
        if (message == UM_DOWNLOAD_QUEUE_ENDED)
            ++queueEnded;
        return 0;
    }
    int queueEnded = 0;
};

// Every reading of the time moves it on by a fixed step.
class SteppingClock : public orv::inet::Clock
{
public:
    explicit SteppingClock(quint64 step) : m_step(step) {}
    quint64 nowMs() const override { return m_now.fetch_add(m_step) + m_step; }
    void advance(quint64 ms) { m_now += ms; }

private:
    quint64 m_step;
    mutable std::atomic<quint64> m_now{1000000};
};

// The engine with its progress figures recorded as they are written, on the worker.
class RecordingEngine : public CDM
{
public:
    using CDM::CDM;

    void callProgress(ULONGLONG done, bool totalKnown, ULONGLONG total) { OnProgress(done, totalKnown, total); }

    QList<DownloadProgress> figures() const
    {
        QMutexLocker locker(&m_lock);
        return m_figures;
    }

    // Called on the worker after each progress call, that is right after a block was written.
    // Set it only while no worker runs.
    std::function<void()> afterProgress;

protected:
    void OnProgress(ULONGLONG done, bool totalKnown, ULONGLONG total) override
    {
        CDM::OnProgress(done, totalKnown, total);
        if (totalKnown) {
            QMutexLocker locker(&m_lock);
            m_figures.append(GetProgress());
        }
        if (afterProgress)
            afterProgress();
    }

private:
    mutable QMutex m_lock;
    QList<DownloadProgress> m_figures;
};

} // namespace dltest
