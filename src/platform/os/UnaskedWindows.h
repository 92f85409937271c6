#pragma once

// Windows that come up while the user types. A window (dialog, question, message, owned window)
// takes the keyboard as it shows, as in every browser, whoever opened it, unless the user is
// typing into another control at that moment: a character or editing key typed there within the
// last pause (about a second). Enter, Esc, a command key and a click end the typing, so a window
// the user's own key or click brings is never held. A window shown while the user types is held:
// - what the user goes on typing stays where it was going: a window that is not modal shows
//   without taking the keyboard, and a modal one (which must take it, the windows it blocks take
//   no keys) passes the keys it gets on to the control the user typed in;
// - once the typing pauses for the same time, or ends with Enter, Esc or a command key, the
//   window takes the keyboard by itself, so the next key is its own; a click in it does so too.
// Keys that the X server still gives another window of the program before the window manager has
// activated the window that takes the keyboard are sent on to it (BlockedKeysX11.h): none is lost
// and none lands in the window the user left.
// The same holds while the user types in another program (another copy, a terminal) as a window
// of this one shows, main windows and modal ones too (OtherProgramTypingX11.h): it shows without
// the keyboard and takes it once that typing pauses.

class QWidget;

namespace orv::os {

// What runs in its extent on the user-interface thread was not asked for by the user at that
// moment (a timer, a posted message, a page). The views and tabs it brings up leave the keyboard
// where the user has it. It holds only at the level of the event loop it was made in: what the
// user does in a nested loop meanwhile (a menu, while a question of this work waits) is the user's
// own again. UnaskedWork(false) marks work the user asked for within unasked work (a pump that
// hands the user's input out).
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

// A key that alone neither types nor acts: Shift, Ctrl, Alt, AltGr, Meta, Super, the locks.
bool isModifierKey(int key);

// Whether the window is held: it came up while the user typed elsewhere and does not take the
// keys yet.
bool holdsKeysFrom(const QWidget* window);

// Whether the held window shows without taking the keyboard: one that is not modal, or any while
// the user types in another program. A held modal window takes the keyboard (the windows it
// blocks could not) and passes the keys on.
bool showsWithoutKeyboard(const QWidget* window);

// The pause in the typing after which a held window takes the keyboard, and within which a key
// counts as typing. Tests that type while a window must stay held on a busy machine set a longer
// one; 0 puts back the default.
int unaskedKeyPauseMs();
void setUnaskedKeyPauseMsForTests(int ms);

} // namespace orv::os
