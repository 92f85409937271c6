#pragma once

// The Mouse Gesture Test dialog: ten fixed sample gestures to try; each one recognised over the
// dialog (outside its list) is added to the list of recognised gestures. Its recognisers are
// its own, so the main frame's keeps working beside it.

#include "MouseGesture.h"

#include "platform/framework/Dialog.h"

class QLabel;
class QListWidget;

class CGesturetestDlg : public CDialog
{
public:
    static constexpr UINT IDD = 260;
    static constexpr int kResultsId = 41027;
    static constexpr int kTestAreaId = 1070;

    explicit CGesturetestDlg(QWidget* parent = nullptr);
    ~CGesturetestDlg() override;

    BOOL OnInitDialog() override;

    // The texts of the test area.
    static QString TestAreaText();

private:
    LRESULT OnGestureMessage(WPARAM wParam, LPARAM lParam);

    CMouseGesture m_GestureA; // the dialog, with the samples
    CMouseGesture m_GestureB; // the list box, without definitions
    QLabel* m_pTestArea = nullptr;
    QListWidget* m_pResults = nullptr;
};
