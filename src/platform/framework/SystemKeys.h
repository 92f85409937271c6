#pragma once

// Keys typed with Alt held are system keys: they choose a control by its underlined letter or
// open a menu, and are never text.

class QObject;
class QKeyEvent;

namespace orv::framework {

// A character typed with Alt (not with Ctrl, where Ctrl+Alt may stand for AltGr) that no
// shortcut took, on its way to a control that would take it as typed (a text field types it, a
// drop-down list chooses an entry by it): the control gets the key without its text, so its own
// Alt keys (Alt+D of the address box) still work and nothing is typed or chosen. True when the
// key went so; the original is then done with.
bool SendAltKeyWithoutText(QObject* target, QKeyEvent* key);

} // namespace orv::framework
