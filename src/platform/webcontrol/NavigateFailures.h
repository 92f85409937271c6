#pragma once

// The engine's reasons for a failed navigation, told apart as a user needs them, and the page
// that takes the place of the engine's own error page.

#include "WebControlTypes.h"

#include <QString>

namespace orv::webcontrol {

// The kind of an engine's error code; httpStatus for an HTTP status the server answered with.
NavigateFailure navigateFailureOf(int code, bool httpStatus);

// A script for the program's world of an error page: it puts the document given in place of the
// engine's error page. It changes nothing in any other document (a page shown meanwhile).
QString replaceErrorPageScript(const QString& html);

} // namespace orv::webcontrol
