#pragma once

// The keys typed into a page go to it one at a time: each waits until the page has finished the
// one before. The engine hands a key to the page's process at once, however busy the page is; a
// key the page's script answers with a question of its own (a prompt raised in a field's keydown)
// would otherwise leave the keys typed on queued in that process, where the question never sees
// them and the page takes them only after it. Waiting here, they go to the question while it
// waits (platform/os/UnaskedWindows.h), or to the page once it is ready, in their order.

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <memory>

class QKeyEvent;
class QWebEngineScript;
class QWidget;

namespace orv::webcontrol {

class PageKeyTurns : public QObject
{
public:
    explicit PageKeyTurns(QObject* parent);
    ~PageKeyTurns() override;

    // The script that tells, in every document, when the page has finished a key, and in the top
    // document, that it is there; its word on the console is the marker.
    static QWebEngineScript script();
    static const QString& marker();

    // The key reached the page's input widget on its way to the engine: true when it waits for
    // its turn (the caller drops it).
    bool take(QWidget* input, QKeyEvent* event);
    // A key that waited is on its way again.
    bool sending() const { return m_sending > 0; }
    // The page has finished its last key, or a document with the script is there.
    void pageDone();
    // The page's own question shows: the keys that waited go on now (the question takes them while
    // it waits).
    void sendWaiting();

private:
    struct Key;
    void sendOn(bool all);
    void waitForPage();

    std::deque<Key> m_waiting;
    // A key went to the page and it has not said it finished it.
    bool m_pageBusy = false;
    // The page did not say so in time, or has not yet said it is there (a document without the
    // script): keys go straight on until the next time it does.
    bool m_pageSilent = true;
    int m_sending = 0;
    QTimer m_limit;
};

} // namespace orv::webcontrol
