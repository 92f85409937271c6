#pragma once

// The application's watch over the user's keys and the windows that show (UnaskedWindows.h says
// the rules). One per application, made at its first use.

#include "BlockedKeysX11.h"
#include "KeyKinds.h"
#include "KeyMoments.h"
#include "OtherProgramTypingX11.h"
#include "TypedAheadKeys.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <optional>
#include <vector>

class QCoreApplication;
class QKeyEvent;
class QWidget;
class QWindow;

namespace orv::os {

class WindowKeyGuard : public QObject
{
public:
    explicit WindowKeyGuard(QCoreApplication* app);
    ~WindowKeyGuard() override;

    static constexpr int kDefaultKeyPauseMs = 1000;

    // The guard of the running application, made at the first use when make is set.
    static WindowKeyGuard* instance(bool make);

    struct Mark
    {
        int level = 0;
        bool unasked = true;
    };
    struct Answer
    {
        int level = 0;
        QPointer<const QWidget> page;
    };
    struct Question
    {
        QPointer<QWidget> page;
        QPointer<QWidget> question;
    };
    std::vector<Mark> marks;
    std::vector<Answer> answers;
    std::vector<Question> questions;
    int keyPauseMs;

    bool unaskedNow() const;
    bool holds(const QWidget* window) const { return heldEntry(window) != nullptr; }
    bool showsWithoutKeyboard(const QWidget* window) const;
    TypedAheadKeys& typedAhead() { return m_typedAhead; }
    // No page answers the user's action in the page; while a window that may answer it is on its
    // way (an AnswerFor of the page lasts), the keys wait for that window still.
    void answerWithNothing(const QWidget* page);
    void answerScopeEnded(const QWidget* page);
    // The pause changed: the held windows are looked at again.
    void checkSoon();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A window that came up by itself, and the control the keys were going to; or, typed in
    // another program, none: those keys never reach this one.
    struct HeldWindow
    {
        QPointer<QWidget> window;
        QPointer<QWidget> target;
        bool forOtherProgram = false;
        // When it showed, once its moment has come back.
        std::optional<KeyTime> shownAt;
        // The last key that keeps it held: any key in the moment after its show, a character or
        // editing key after.
        std::optional<KeyTime> lastKey;
    };

    const HeldWindow* heldEntry(const QWidget* window) const;
    HeldWindow* heldEntry(const QWidget* window);
    QWindow* windowTakingKeys();
    const QWidget* answeredPage() const;
    bool otherProgramTyping();

    void onShow(QWidget* window);
    void holdForOtherProgram(QWidget* window);
    void holdUntilSeen(QWidget* window);
    bool onKey(QWidget* receiver, QKeyEvent* event);
    void noteKey(QWidget* window, bool held, KeyKind kind, KeyTime time);
    bool passOnHeld(QWidget* window, QKeyEvent* event, KeyKind kind);
    bool toQuestion(QWidget* receiver, QKeyEvent* event);
    void onClick(QWidget* window, KeyTime time);
    QWidget* targetOf(const QWidget* window) const;
    void passOn(QWidget* target, QKeyEvent* event);

    void check(KeyTime now);
    QWidget* dueWindow(KeyTime time) const;
    QWidget* releaseDue(KeyTime time);
    KeyTime dueTime(const HeldWindow& window) const;
    void onOtherProgramPoll();
    void release(const QPointer<QWidget>& window);

    // The control typed in last, and when, while the typing goes on (Enter, Esc, a command or a
    // click ends it).
    QPointer<QWidget> m_typedIn;
    std::optional<KeyTime> m_typed;
    // The key last weighed at its shortcut override, whose press may follow.
    struct WeighedKey
    {
        int key = 0;
        KeyTime time = 0;
        bool operator==(const WeighedKey&) const = default;
    };
    WeighedKey m_weighed;
    QList<HeldWindow> m_held;
    QPointer<QWidget> m_taking;
    // Keys whose press went on to another control: their release follows it.
    QPointer<QWidget> m_passedTarget;
    QList<int> m_passedKeys;
    // Sending keys on itself: they are not the user's again.
    int m_passing = 0;
    // Pages whose action had no page for its answer while a window could still answer it.
    QList<QPointer<const QWidget>> m_answeredByNothing;
    QTimer m_checkTimer;
    bool m_checkAsked = false;
    QTimer m_otherProgramPoll;
    KeyMoments m_moments;
    TypedAheadKeys m_typedAhead;
    OtherProgramTypingX11 m_otherProgram;
    BlockedKeysX11 m_blockedKeys;
};

} // namespace orv::os
