#pragma once

// The registry store's trouble as the user meets it: what happened to its files, told at the
// start; a change it refused while the program runs, told once and tried again every second; a
// wait for a store another program holds, which a small window explains after a moment (the
// start's window answers meanwhile); and at the end what could not be saved.

#include "platform/registry/RegistryStore.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class CStoreTrouble : public QObject, public orv::registry::store::WaitObserver
{
public:
    CStoreTrouble();
    ~CStoreTrouble() override;
    CStoreTrouble(const CStoreTrouble&) = delete;
    CStoreTrouble& operator=(const CStoreTrouble&) = delete;

    // Tells what happened to the store's files; from now on what it refused is tried again.
    void Start();
    // While one lives (the start, once its window shows), a wait for the store lets the window
    // answer the user; otherwise (a close, a restart) the user's input waits for its end.
    class Answering
    {
    public:
        explicit Answering(CStoreTrouble& trouble) : m_trouble(trouble) { ++m_trouble.m_nAnswering; }
        ~Answering() { --m_trouble.m_nAnswering; }
        Answering(const Answering&) = delete;
        Answering& operator=(const Answering&) = delete;

    private:
        CStoreTrouble& m_trouble;
    };
    // The end: the last try, and what is lost.
    void Finish();

    void waiting(const QString& file, std::chrono::milliseconds waited) override;
    void waited() override;

private:
    void Tell(bool closing);
    void ShowWaitNote(const QString& file);

    QTimer m_retry;
    bool m_bTelling = false;
    int m_nAnswering = 0;
    QPointer<QWidget> m_pWaitWindow;
};
