#pragma once

// Keys typed with Alt held are system keys: they choose a control by its underlined letter or
// open a menu, and are never text.

class QObject;
class QKeyEvent;

namespace orv::framework {

// The key is a character typed with Alt (not with Ctrl, where Ctrl+Alt may stand for AltGr) that
// the object would take as typed: a text field taking input types it, a drop-down list chooses
// an entry by it.
bool TakesAltCharacter(QObject* target, const QKeyEvent* key);

} // namespace orv::framework
