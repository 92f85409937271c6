#pragma once

// The registry store's trouble as the user meets it: what happened to its files, told at the
// start; a change it refused while the program runs, told once and tried again every second; a
// wait for a store another program holds, which a small window explains after a moment; and at
// the end what could not be saved.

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
    // The end: the last try, and what is lost.
    void Finish();

    void waiting(const QString& file, std::chrono::milliseconds waited) override;
    void waited() override;

private:
    void Tell(bool closing);

    QTimer m_retry;
    bool m_bTelling = false;
    QPointer<QWidget> m_pWaitWindow;
};
