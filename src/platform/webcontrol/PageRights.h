#pragma once

// What a page may ask for beyond showing itself: notifications, the location, the camera and the
// microphone, the screen, the mouse lock, full screen, storage quota, protocol handlers, files of
// the disk, a client certificate. The program gives a page none of these: every such request is
// answered with a refusal at once, so a page that waits for the answer goes on.

class QWebEnginePage;

namespace orv::webcontrol {

void RefusePageRights(QWebEnginePage& page);

} // namespace orv::webcontrol
