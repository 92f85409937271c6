#pragma once

// The About dialog.
//
// Stand-in: a plain dialog with the program's name and an OK button. Still missing: dialog
// template 35001, the credits animation drawn under g_CreditsDrawLock, the two labels, the image
// and the brush that its destruction releases.

#include <QDialog>
#include <QMutex>

// Held by the credits animation while it draws a frame; start-up makes it usable.
extern QMutex g_CreditsDrawLock;

class CCreditsDlg : public QDialog
{
public:
    CCreditsDlg();
    ~CCreditsDlg() override;

    // Runs the dialog modally; IDOK when it was closed with OK.
    int DoModal();
};
