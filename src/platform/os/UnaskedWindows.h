#pragma once

// Windows that open by themselves. A window the program opens without the user asking for it at
// that moment (from a timer, a posted message, a worker thread, a page) must not take keys typed
// for another window: the user may be in the middle of typing an address as it comes up. The work
// that may open such windows runs within an UnaskedWork, and every dialog or owned window shown
// meanwhile is kept from the keys typed for another:
// - one that is not modal shows without taking the keyboard; the user turns to it with a click;
// - a modal one must take the keyboard (the windows it blocks take no keys), and so must any
//   window the window manager activates all the same: the keys that reach it go on to the widget
//   that had the keyboard when it opened (or nowhere when none had it) until a second has passed
//   since it showed and since the last such key, or until the user clicks in it. Meanwhile the
//   keys that still reach the windows it blocks, before the window manager gives it the
//   keyboard, are sent on to it (BlockedKeysX11.h) where Qt would drop them. What the user types
//   stays where it was going, and no Enter, Esc, Space or letter meant for another window
//   answers the new one or fills it in.
// A window the user's own key or click opens is shown as it always was and takes the typing at
// once.

class QWidget;

namespace orv::os {

// What runs in its extent on the user-interface thread was not asked for by the user at that
// moment. It holds only at the level of the event loop it was made in: what the user does in a
// nested loop meanwhile (a menu, while a question of this work waits) is the user's own again.
// UnaskedWork(false) marks work the user asked for within unasked work (a pump that hands the
// user's input out).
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

// Whether a window shown now opens by itself: on the user-interface thread within an UnaskedWork
// of the running loop's level; on any other thread always (its questions come in by themselves).
bool isUnaskedNow();

// Whether the keys that reach this window go on elsewhere now.
bool holdsKeysFrom(const QWidget* window);

// How long a window that opened by itself passes the keys on after it showed and after
// the last key. Tests that type while the guard must hold on a busy machine set a longer one; 0
// puts back the default.
int unaskedKeyPauseMs();
void setUnaskedKeyPauseMsForTests(int ms);

} // namespace orv::os
