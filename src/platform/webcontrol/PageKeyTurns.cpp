#include "PageKeyTurns.h"

#include "platform/os/KeyKinds.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QUuid>
#include <QWebEngineScript>
#include <QWidget>

namespace orv::webcontrol {

namespace {

// How long a key waits at most for the page to finish the one before: a page busy for longer
// takes its keys as the engine gives them.
constexpr int kLimitMs = 1000;

} // namespace

struct PageKeyTurns::Key
{
    QPointer<QWidget> input;
    std::unique_ptr<QKeyEvent> event;
};

PageKeyTurns::PageKeyTurns(QObject* parent) : QObject(parent)
{
    m_limit.setSingleShot(true);
    m_limit.setInterval(kLimitMs);
    connect(&m_limit, &QTimer::timeout, this, [this] {
        m_pageSilent = true;
        m_pageBusy = false;
        sendOn(false);
    });
}

PageKeyTurns::~PageKeyTurns() = default;

const QString& PageKeyTurns::marker()
{
    static const QString marker = QStringLiteral("orv-key-done-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    return marker;
}

QWebEngineScript PageKeyTurns::script()
{
    const QString markerJson = QString::fromUtf8(QJsonDocument(QJsonArray{marker()}).toJson(QJsonDocument::Compact));
    QWebEngineScript script;
    script.setName(QStringLiteral("orv-key-done"));
    // In the page's own world: a world of the program's would cost every document a script
    // context. What it uses is taken before the page's scripts run, so they cannot change it.
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(true);
    // Once every listener of the key has run (a question it raised answered too), a task later.
    script.setSourceCode(QStringLiteral("(function() { var later = window.setTimeout, log = console.log.bind(console),"
                                        " word = %1[0];"
                                        " window.addEventListener('keydown', function() {"
                                        "  later(function() { log(word); }, 0); }, true);"
                                        " if (window === window.top) log(word); })();")
                             .arg(markerJson));
    return script;
}

bool PageKeyTurns::take(QWidget* input, QKeyEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    if (m_sending == 0 && (m_pageBusy || !m_waiting.empty())) {
        m_waiting.push_back(Key{input, orv::os::copyOfKey(*event)});
        return true;
    }
    if (event->type() == QEvent::KeyPress)
        waitForPage();
    return false;
}

void PageKeyTurns::waitForPage()
{
    if (m_pageSilent)
        return;
    m_pageBusy = true;
    m_limit.start();
}

void PageKeyTurns::pageDone()
{
    m_pageSilent = false;
    m_pageBusy = false;
    m_limit.stop();
    sendOn(false);
}

void PageKeyTurns::sendWaiting()
{
    sendOn(true);
}

// Each key goes on to the page it was typed into, as the host has seen it there (a letter that
// began a find went to the page too); while the page's question waits, that is the question.
void PageKeyTurns::sendOn(bool all)
{
    while (!m_waiting.empty() && (all || !m_pageBusy)) {
        Key key = std::move(m_waiting.front());
        m_waiting.pop_front();
        if (!key.input)
            continue;
        ++m_sending;
        QCoreApplication::sendEvent(key.input, key.event.get());
        --m_sending;
    }
}

} // namespace orv::webcontrol
