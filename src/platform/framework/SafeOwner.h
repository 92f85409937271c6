#pragma once

// The window a question belongs to. A box or modal dialog whose caller names no owner (or an
// owner that is not on screen) is owned as the framework owns it: by the modal window the user
// is answering now, else the main window, else the active window. An owned window stays above
// its owner whatever the window manager does to the owner later (maximising, raising).

class QWidget;

// The top-level window to own a question asked from parent (may be null); null when no window
// of the program is on screen.
QWidget* AfxGetSafeOwner(QWidget* parent);

// The visible window owned by owner that the user last worked in (the modal one first), or
// owner itself when it owns none.
QWidget* GetLastActivePopup(QWidget* owner);

// Raises a shown top-level window above its owner and gives it the keyboard, unless work the
// user did not ask for brings up a window that is not modal.
void BringAboveOwner(QWidget* window);

// Draws a top-level window that was just shown now, before the caller goes on with long work:
// waits (at most a moment) until the window manager has put it on screen, then paints it.
void DrawShownWindowNow(QWidget* window);

// Centres a top-level window on its owner, and again whenever the owner moves or changes size
// (a window manager that maximises the owner late), until the user moves the window.
void KeepCentredOnOwner(QWidget* window);
