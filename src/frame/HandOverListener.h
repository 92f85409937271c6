#pragma once

// Lets a second start find the running main frame: the frame listens on the per-user local
// message channel named after its window class, hands UM_OPEN_FORWARDED on to itself and
// comes to the front when asked.

#include "platform/Win32Types.h"
#include "platform/os/LocalMessageChannel.h"

#include <QObject>

class CMainFrame;
class QWidget;

class CHandOverListener : public QObject
{
public:
    // A child of the frame; it listens from Listen() until Close() or its destruction.
    explicit CHandOverListener(CMainFrame* frame);
    ~CHandOverListener() override;

    // False when another live copy already listens: this one then runs on its own, and takes
    // the channel over once that copy has let it go (a copy that restarts the program, or
    // another window of this profile, closing).
    bool Listen();
    void Close();
    bool IsListening() const { return m_server.isListening(); }
    // While a request is served: whether its sender still waits for the answer. A sender that
    // gave up has closed the shared block, which may by now hold the next start's argument.
    bool SenderWaiting() const { return m_server.senderWaiting(); }

private:
    LRESULT OnRequest(UINT message, WPARAM wParam);

    CMainFrame* m_frame;
    orv::os::LocalMessageServer m_server;
};

// Restores the window when it is minimised (to normal or maximised, as it was) and brings its active modal window (the window
// itself when there is none) to the front.
void RestoreAndRaiseWindow(QWidget* window);
