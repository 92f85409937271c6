#pragma once

// The Video View search box of the Navigate toolbar (command 57578): the enabled sites of the
// active tab's video-site category. Enter goes to the chosen site's search address, or to the
// site whose keyword starts the text, in the active tab.

#include "platform/Win32Types.h"
#include "platform/toolkit/ComboBoxControl.h"

#include <QString>

// The previous key in the Video View search box was Alt.
extern BYTE g_VideoSearchAltDown;
// The Video View search box has had the focus once in this run.
extern BYTE g_VideoSearchPromptDone;

class CComboBoxSearchVideo : public orv::toolkit::ComboBoxControl
{
    Q_OBJECT
public:
    static constexpr int kCommandId = 57578;
    // The image shown, with the prompt text, until a site is chosen or the box gets the focus.
    static constexpr int kPromptImage = 57164;
    static const QString kPromptText;

    explicit CComboBoxSearchVideo(int id = kCommandId);

    // The face icon for a site of a category (SetVideoEngineIcon's rule).
    void SetEngineIcon(int site, int category);
    // Chooses the first enabled site of category 0, when there is one.
    void SelectFirstEnabledSite();

    // Index of the chosen site within its category, -1 for none.
    int currentSite = -1;
    // Enter followed Alt. Nothing reads it: the search runs in the active tab either way.
    BOOL openInNewTab = FALSE;

protected:
    void dropButtonPressed() override;
    bool keyPressed(QKeyEvent* event) override;
    void selectionChanged(int index) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void search();
    // The prompt face while no row is chosen and the box never had the focus; else the
    // site's face.
    void updateFace();
    void focusGained();

    int m_faceImage = 0;
};

// The active tab's video-site category; 0 without a tab.
int ActiveVideoCategory();
