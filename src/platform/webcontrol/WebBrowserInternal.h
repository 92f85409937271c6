#pragma once

// What the files of WebBrowser share; not part of the control's interface.

#include <QUrl>
#include <QWebEngineScript>

#include <vector>

namespace orv::webcontrol {

class WebBrowser;

// The controls kept for the engine's PDF after their tab went; one deleted leaves the list.
std::vector<orv::webcontrol::WebBrowser*>& keptForPrint();

// Added to every page: each frame tells the control when it has completed. The top document,
// given, is left out.
QWebEngineScript frameCompleteScript(const QUrl& topDocument);

} // namespace orv::webcontrol
