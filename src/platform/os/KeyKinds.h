#pragma once

// What a key does to the user's typing, as the window guard (UnaskedWindows.h) weighs it.

#include <memory>

class QKeyEvent;

namespace orv::os {

enum class KeyKind {
    Typing,    // a character or an editing key (select all, undo, the clipboard's keys too)
    Neutral,   // a modifier, Tab, a move up or down: neither starts nor ends the typing
    EndsTyping // Enter, Esc, a command (a function key, Ctrl or Alt with a key)
};

KeyKind kindOf(const QKeyEvent* key);

// A key that alone neither types nor acts: Shift, Ctrl, Alt, AltGr, Meta, Super, the locks.
bool isModifierKey(int key);

// A command: a function key, or Ctrl, Alt or Meta with a key. Esc too: it stops what the
// user started.
bool isCommandKey(const QKeyEvent* key);

// A key that moves through a page and does nothing in a box: Page Up, Page Down.
bool isPageKey(const QKeyEvent* key);

// The same key, its press time too, to send on later or elsewhere.
std::unique_ptr<QKeyEvent> copyOfKey(const QKeyEvent& key);

} // namespace orv::os
