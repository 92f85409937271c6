#pragma once

// Where the person's keys go when windows come up, decided by when each key was pressed (the X
// server's time of the key) against when the window showed, never by when a busy program reads it:
// - A window the person brought takes the keyboard as it shows: a dialog of their command, a box
//   their key or click opens, a window that answers their latest action. Keys they typed on after
//   that action, before the window showed, go into it in order (TypedAheadKeys.h): a login typed
//   straight after Enter arrives whole.
// - A window that comes by itself (a timer, a page, a server, another thread) takes no key the
//   person pressed before they could have seen it: keys pressed within a moment of its show go
//   where they were going. Once the person does not type, it takes the keyboard; while they type
//   into another control it is held, and takes the keyboard once the typing pauses for a second
//   (between the keys' own times) or ends with Enter, Esc or a command key; a click in it turns to
//   it at once. A held window that is not modal shows without the keyboard; a modal one (the
//   windows it blocks take no keys) passes the keys on to the control typed in.
// - While a page's own question waits (its alert, confirmation or prompt), the keys typed into the
//   page, which cannot take them, go to the question.
// Keys that the X server still gives another window of the program before the window manager has
// activated the window that takes the keyboard are sent on to it (BlockedKeysX11.h): none is lost
// and none lands in the window the user left. The same rules hold while the person types in
// another program (another copy, a terminal) as a window of this one shows, main windows and
// modal ones too (OtherProgramTypingX11.h): it shows without the keyboard and takes it once that
// typing pauses.

#include "KeyKinds.h"

#include <QtGlobal>

#include <functional>

class QObject;
class QWidget;

namespace orv::os {

// What runs in its extent on the user-interface thread was not asked for by the user at that
// moment (a timer, a posted message, a page). The windows, views and tabs it brings up leave the
// keyboard where the user has it. It holds only at the level of the event loop it was made in:
// what the user does in a nested loop meanwhile (a menu, while a question of this work waits) is
// the user's own again. UnaskedWork(false) marks work the user asked for within unasked work (a
// pump that hands the user's input out).
class UnaskedWork
{
public:
    explicit UnaskedWork(bool unasked = true);
    ~UnaskedWork();
    UnaskedWork(const UnaskedWork&) = delete;
    UnaskedWork& operator=(const UnaskedWork&) = delete;

private:
    bool m_marked = false;
};

// Starts watching the user's keys and the windows that show, for the running application: its
// application object calls it once the Qt application exists (an UnaskedWork or a test's pause
// starts it too).
void watchWindowKeys();

// Whether what happens now was not asked for: on the user-interface thread within an UnaskedWork
// of the running loop's level; on any other thread always (its questions come in by themselves).
bool isUnaskedNow();

// What the user typed in the page's window after choosing its page, before it opened.
enum class TypedAhead {
    Nothing,
    Typing,  // typed on (into the address box, say): the keyboard stays there
    PageKeys // Page Up or Page Down first: meant for the page
};

// The user chose the page the tab shows next (an address entered, a link clicked, a favorite):
// until it opens, or a window answers instead, the keys typed on in its window wait.
void holdKeysForAnswer(QWidget* page);
// The page opened: beforeKeys gets what was typed ahead, once every key pressed before now has
// been read, and may give the page the keyboard; then the keys go on where it is, or, when it
// answers false, wait on until answerWithNothing (the page has loaded and can take them).
void answerWithPage(QWidget* page, QObject* context, std::function<bool(TypedAhead)> beforeKeys);
// No page comes (stopped, refused, nothing to show), or the page waited for has loaded: the keys
// go on where they were going.
void answerWithNothing(QWidget* page);

// A window shown in its extent (at the level of the running event loop) answers the user's action
// in the page, if it is still their latest: it takes the keys typed ahead for it.
class AnswerFor
{
public:
    explicit AnswerFor(const QWidget* page);
    ~AnswerFor();
    AnswerFor(const AnswerFor&) = delete;
    AnswerFor& operator=(const AnswerFor&) = delete;

private:
    bool m_marked = false;
};

// While it lasts the page waits for its own question: keys typed into the page go to it.
class QuestionOfPage
{
public:
    QuestionOfPage(QWidget* page, QWidget* question);
    ~QuestionOfPage();
    QuestionOfPage(const QuestionOfPage&) = delete;
    QuestionOfPage& operator=(const QuestionOfPage&) = delete;

private:
    bool m_marked = false;
};

// Whether the window is held: it came up by itself and does not take the keys yet.
bool holdsKeysFrom(const QWidget* window);

// Whether the held window shows without taking the keyboard: one that is not modal, or any while
// the user types in another program. A held modal window takes the keyboard (the windows it
// blocks could not) and passes the keys on.
bool showsWithoutKeyboard(const QWidget* window);

// The pause in the typing after which a held window takes the keyboard, and within which a key
// counts as typing; 0 puts back the default.
int unaskedKeyPauseMs();
void setUnaskedKeyPauseMsForTests(int ms);

} // namespace orv::os
