#pragma once

// A person answering a window with the keys on the virtual display: once the window with the
// title shows on the screen, xdotool types what it is given (after a person's pause, when one is
// given), while the program goes on running, so that the window is answered from within whatever
// loop it waits in. The user never clicks it first.

#include "TestEnvironment.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>

namespace questionkeys {

// The top-level window with the title on the screen, if any.
inline QWidget* shownWindowTitled(const QString& title)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->windowTitle() == title && top->windowHandle() && top->windowHandle()->isExposed())
            return top;
    }
    return nullptr;
}

// xdotool runs, one after another, that type the text a key every delayMs, "\t" as Tab, "\n" as
// Enter and "\e" as Esc (xdotool's "type" takes the rest of its line as text).
using Keys = QList<QStringList>;

inline Keys typing(const QString& keys, int delayMs)
{
    Keys runs;
    QString text;
    const QString delay = QString::number(delayMs);
    const auto flush = [&] {
        if (!text.isEmpty())
            runs << QStringList{QStringLiteral("type"), QStringLiteral("--delay"), delay, text};
        text.clear();
    };
    for (const QChar key : keys) {
        const char* named = key == u'\t' ? "Tab" : key == u'\n' ? "Return" : key == u'\x1b' ? "Escape" : nullptr;
        if (!named) {
            text += key;
            continue;
        }
        flush();
        runs << QStringList{QStringLiteral("key"), QStringLiteral("--delay"), delay, QString::fromLatin1(named)};
    }
    flush();
    return runs;
}

// Runs xdotool's runs one after another while the program goes on running.
class Typist
{
public:
    void start(const Keys& runs)
    {
        m_runs = runs;
        m_started = true;
        next();
    }

    bool started() const { return m_started; }
    bool running() const { return m_process && m_process->state() != QProcess::NotRunning; }
    bool done() const { return m_started && m_runs.isEmpty() && !running(); }

    // All runs ended well; waits for them (the loop runs meanwhile).
    bool finished()
    {
        if (!m_started || !QTest::qWaitFor([this] { return m_runs.isEmpty() && !running(); }, orvtest::kSlowWorkMs))
            return false;
        return !m_failed;
    }

    ~Typist()
    {
        m_runs.clear();
        if (m_process)
            m_process->waitForFinished(orvtest::kSlowWorkMs);
    }

private:
    void next()
    {
        if (m_runs.isEmpty())
            return;
        m_process = std::make_unique<QProcess>();
        QObject::connect(m_process.get(), &QProcess::finished, m_process.get(), [this](int code, QProcess::ExitStatus status) {
            m_failed = m_failed || code != 0 || status != QProcess::NormalExit;
            QTimer::singleShot(0, &m_context, [this] { next(); });
        });
        m_process->start(QStringLiteral("xdotool"), m_runs.takeFirst());
    }

    QObject m_context;
    Keys m_runs;
    std::unique_ptr<QProcess> m_process;
    bool m_started = false;
    bool m_failed = false;
};

// Types the keys once the window shows, pauseMs later.
class AnswerWhenShown
{
public:
    // seen: called with the window as it shows, before any key.
    AnswerWhenShown(const QString& title, const Keys& keys, int pauseMs, std::function<void(QWidget*)> seen = {})
    {
        m_watch.setInterval(10);
        QObject::connect(&m_watch, &QTimer::timeout, [this, title, keys, pauseMs, seen] {
            QWidget* shown = shownWindowTitled(title);
            if (!shown)
                return;
            m_watch.stop();
            window = shown;
            if (seen)
                seen(shown);
            Keys runs = keys;
            if (pauseMs > 0)
                runs.prepend({QStringLiteral("sleep"), QString::number(pauseMs / 1000.0)});
            m_typist.start(runs);
            // A window the keys did not answer would hold the test in its loop for ever: it is
            // closed once the keys had all the time there is, and the test says what went wrong.
            m_giveUp.start(orvtest::kSlowWorkMs);
        });
        m_watch.start();
        m_giveUp.setSingleShot(true);
        QObject::connect(&m_giveUp, &QTimer::timeout, [this] {
            if (window && window->isVisible())
                window->close();
        });
    }

    // A window left open by keys that did not answer it goes with the test's step.
    ~AnswerWhenShown()
    {
        if (window && window->isVisible())
            window->close();
    }

    bool shown() const { return m_typist.started(); }

    // The window showed and the keys were all typed.
    bool typed()
    {
        return QTest::qWaitFor([this] { return shown(); }, orvtest::kSlowWorkMs) && m_typist.finished();
    }

    QPointer<QWidget> window;

private:
    QTimer m_watch;
    QTimer m_giveUp;
    Typist m_typist;
};

// Types the keys while the program goes on running.
inline bool typeWhileRunning(const Keys& keys)
{
    Typist typist;
    typist.start(keys);
    return typist.finished();
}

} // namespace questionkeys
