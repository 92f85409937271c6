/*
 * Sorts key events by what they mean for text being typed and for commands, and copies a key
 * event. kindOf checks modifier keys first, then fixed lists of keys, then the standard editing
 * shortcuts, and only then the modifiers and the printed text; the first match decides.
 * isCommandKey and isPageKey are plain tests on the key and its modifiers.
 */
#include "KeyKinds.h"

#include <QKeyEvent>
#include <QKeySequence>

#include <algorithm>

namespace orv::os {

// Lock keys count with the modifiers: pressed alone, none of these keys produces a character.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

KeyKind kindOf(const QKeyEvent* key)
{
    if (isModifierKey(key->key()))
        return KeyKind::Neutral;
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_unknown:
        return KeyKind::Neutral;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        return KeyKind::Typing;
    default:
        break;
    }
    // Select all, undo and the clipboard's keys work on the text being typed: the user goes on
    // with it.
    for (const QKeySequence::StandardKey editing : {QKeySequence::SelectAll, QKeySequence::Undo, QKeySequence::Redo,
                                                    QKeySequence::Cut, QKeySequence::Copy, QKeySequence::Paste}) {
        if (key->matches(editing))
            return KeyKind::Typing;
    }
    // This check comes after the editing shortcuts, so Ctrl+C stays Typing while any other Ctrl,
    // Alt or Meta combination ends typing.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return KeyKind::EndsTyping;
    const QString text = key->text();
    // Text that is empty or holds any non-printing character ends typing; a plain letter types.
    const bool printable = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
    return printable ? KeyKind::Typing : KeyKind::EndsTyping;
}

bool isCommandKey(const QKeyEvent* key)
{
    if (isModifierKey(key->key()))
        return false;
    // Escape and the function keys are commands even without a modifier, while Shift alone never
    // makes another key a command.
    if (key->key() == Qt::Key_Escape || (key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F35))
        return true;
    return key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

bool isPageKey(const QKeyEvent* key)
{
    return key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown;
}

std::unique_ptr<QKeyEvent> copyOfKey(const QKeyEvent& key)
{
    // Every value the constructor takes is copied, with the count narrowed to quint16; the
    // timestamp is set afterwards because the constructor has no parameter for it.
    auto copy = std::make_unique<QKeyEvent>(key.type(), key.key(), key.modifiers(), key.nativeScanCode(),
                                            key.nativeVirtualKey(), key.nativeModifiers(), key.text(),
                                            key.isAutoRepeat(), quint16(key.count()));
    copy->setTimestamp(key.timestamp());
    return copy;
}

} // namespace orv::os
