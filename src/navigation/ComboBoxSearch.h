#pragma once

// The search box of the Navigate toolbar (command 32775): the search engines of
// g_SearchEngines, a separator and seven category rows. It keeps which row is current; Enter
// is the frame's, which reads currentEngine, the text and openInNewTab.

#include "platform/Win32Types.h"
#include "platform/toolkit/ComboBoxControl.h"

// The previous key in a search box was Alt.
extern BYTE g_SearchAltDown;

class CComboBoxSearch : public orv::toolkit::ComboBoxControl
{
    Q_OBJECT
public:
    static constexpr int kCommandId = 32775;

    explicit CComboBoxSearch(int id = kCommandId);

    // Makes the last ticked engine current (row 0 when none is ticked).
    void SelectCheckedEngine();
    // The face icon for a row: an engine's row by its title in the list, another row by its
    // number; -1 changes nothing.
    void SetSearchIcon(int row);
    // The drop list is being refilled: what it shows afterwards is the box's text.
    void BeginRefill() { ++m_refilling; }
    void EndRefill();

    // Customisation's copy: a new search box with this one's toolkit state.
    orv::toolkit::Control* copy() const override;

    // Index of the current row: an engine below the number of engines, a separator or
    // category row from there on, -1 while the list is empty.
    int currentEngine = -1;
    // Enter followed Alt: the frame opens a new tab first.
    BOOL openInNewTab = FALSE;

protected:
    void dropButtonPressed() override;
    bool keyPressed(QKeyEvent* event) override;
    void selectionChanged(int index) override;

private:
    void rememberText();

    // The text the box showed before the list changed it; the user's own words stay.
    QString m_shownText;
    int m_refilling = 0;
};
