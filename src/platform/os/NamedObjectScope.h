#pragma once

#include <QString>

namespace orv::os {

// The display this copy's windows go to: the X display (without its screen number) or the
// Wayland display, or the name of a platform without one ("offscreen"). Read from the
// application's platform once it exists, else from the environment it will be made from.
QString currentDisplayName();

// What sets this copy's named objects apart from those of the user's other copies: its display
// and its profile (the data and config folders it uses). Two graphical sessions of one user
// share the runtime folder; a copy must meet only the copies on its own screen with its own
// settings. A short digest, safe in a file or socket name.
QString namedObjectScope();

} // namespace orv::os
