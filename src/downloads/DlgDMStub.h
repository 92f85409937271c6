#pragma once

#include "platform/Win32Types.h"

#include <QDialog>

// The Download Manager window (dialog template 49148), made modeless and without a parent by
// the main frame's creation; the frame keeps the only pointer.
//
// Stand-in of the main frame's work: it shows an empty window titled "Download Manager". Still
// missing: the queue list, the folder box, the Pause/Stop button with UpdatePauseButton, the
// progress figures, DownloadAndOpen, and the messages of the download engine.
class CDlgDM : public QDialog
{
public:
    CDlgDM();
    ~CDlgDM() override;

    // Modeless creation on the template; TRUE when the window exists.
    BOOL Create();
    // TRUE shows the window and brings it to the front; FALSE hides it.
    void Show(BOOL bShow);
};
