/*
 * Forwards the free functions and scope objects of UnaskedWindows.h to the application's single
 * WindowKeyGuard, which is made on first use on the application's thread. Each scope object pushes
 * an entry onto one of the guard's stacks (marks, answers, questions) as it is made and pops the
 * last entry as it goes, so these objects must nest strictly. On any other thread no entry is
 * pushed and no guard is made.
 */
#include "UnaskedWindows.h"

#include "WindowKeyGuard.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace orv::os {

namespace {

// Returns false when no application object exists, so guardHere then gives null and never makes a
// guard.
bool onGuardsThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

WindowKeyGuard* guardHere(bool make)
{
    return onGuardsThread() ? WindowKeyGuard::instance(make) : nullptr;
}

} // namespace

UnaskedWork::UnaskedWork(bool unasked)
{
    if (WindowKeyGuard* guard = guardHere(true)) {
        // The loop level is recorded so that unaskedNow honours the mark only in the loop it was
        // made in, not in a nested one.
        guard->marks.push_back({QThread::currentThread()->loopLevel(), unasked});
        m_marked = true;
    }
}

UnaskedWork::~UnaskedWork()
{
    if (!m_marked)
        return;
    // instance(false) never makes a guard while unwinding; m_marked ensures only a constructor
    // that pushed an entry pops one.
    if (WindowKeyGuard* guard = WindowKeyGuard::instance(false); guard && !guard->marks.empty())
        guard->marks.pop_back();
}

AnswerFor::AnswerFor(const QWidget* page)
{
    if (WindowKeyGuard* guard = page ? guardHere(true) : nullptr) {
        guard->answers.push_back({QThread::currentThread()->loopLevel(), page});
        m_marked = true;
    }
}

AnswerFor::~AnswerFor()
{
    if (!m_marked)
        return;
    WindowKeyGuard* guard = WindowKeyGuard::instance(false);
    if (!guard || guard->answers.empty())
        return;
    // The page is copied before the pop so that answerScopeEnded can finish a hold that
    // answerWithNothing deferred, once no outer AnswerFor of that page remains.
    const QPointer<const QWidget> page = guard->answers.back().page;
    guard->answers.pop_back();
    guard->answerScopeEnded(page);
}

QuestionOfPage::QuestionOfPage(QWidget* page, QWidget* question)
{
    if (WindowKeyGuard* guard = page && question ? guardHere(true) : nullptr) {
        guard->questions.push_back({page, question});
        m_marked = true;
    }
}

QuestionOfPage::~QuestionOfPage()
{
    if (!m_marked)
        return;
    if (WindowKeyGuard* guard = WindowKeyGuard::instance(false); guard && !guard->questions.empty())
        guard->questions.pop_back();
}

void watchWindowKeys()
{
    guardHere(true);
}

bool isUnaskedNow()
{
    if (!QCoreApplication::instance())
        return false;
    if (!onGuardsThread())
        return true;
    const WindowKeyGuard* guard = WindowKeyGuard::instance(false);
    return guard && guard->unaskedNow();
}

void holdKeysForAnswer(QWidget* page)
{
    if (WindowKeyGuard* guard = page ? guardHere(true) : nullptr)
        guard->typedAhead().begin(page);
}

void answerWithPage(QWidget* page, QObject* context, std::function<bool(TypedAhead)> beforeKeys)
{
    if (WindowKeyGuard* guard = guardHere(true)) {
        guard->typedAhead().endWithPage(page, context, std::move(beforeKeys));
        return;
    }
    // Without a guard, beforeKeys still runs once with Nothing, later, on context's event loop
    // rather than inside this call.
    QTimer::singleShot(0, context, [beforeKeys = std::move(beforeKeys)] { beforeKeys(TypedAhead::Nothing); });
}

void answerWithNothing(QWidget* page)
{
    // Uses only a guard that already exists; it is never made here.
    if (WindowKeyGuard* guard = WindowKeyGuard::instance(false); guard && onGuardsThread())
        guard->answerWithNothing(page);
}

bool holdsKeysFrom(const QWidget* window)
{
    const WindowKeyGuard* guard = WindowKeyGuard::instance(false);
    return guard && window && guard->holds(window);
}

bool showsWithoutKeyboard(const QWidget* window)
{
    const WindowKeyGuard* guard = WindowKeyGuard::instance(false);
    return guard && window && guard->showsWithoutKeyboard(window);
}

int unaskedKeyPauseMs()
{
    const WindowKeyGuard* guard = WindowKeyGuard::instance(false);
    return guard ? guard->keyPauseMs : WindowKeyGuard::kDefaultKeyPauseMs;
}

void setUnaskedKeyPauseMsForTests(int ms)
{
    if (WindowKeyGuard* guard = WindowKeyGuard::instance(true)) {
        // A value of 0 or below restores the default, and checkSoon re-weighs the held windows
        // against the new pause.
        guard->keyPauseMs = ms > 0 ? ms : WindowKeyGuard::kDefaultKeyPauseMs;
        guard->checkSoon();
    }
}

} // namespace orv::os
