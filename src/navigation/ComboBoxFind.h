#pragma once

// The find box of the find bar (command 49138): finds its text in the active tab's page, at
// once while typing when InstantSearch is on, and turns red with the "Phrase not found."
// label (button 56003 of the bars) when nothing is found.

#include "platform/Win32Types.h"
#include "platform/toolkit/EditControl.h"

#include <QString>

#include <functional>

// What the find box asks of the window around it: the page operations on the active tab. The
// frame implements it; answers come through the callbacks (false without an active tab).
class CFindBoxHost
{
public:
    virtual void FindTextInPage(const QString& text, int flags, std::function<void(bool)> done) = 0;
    virtual void HighlightAllInPage(const QString& text, bool on, std::function<void(bool)> done) = 0;
    virtual void ClearPageHighlights(const QString& spanId, std::function<void(bool)> done) = 0;
    // Esc in the box: the keyboard goes back to the active tab's page.
    virtual void FocusPage() {}

protected:
    ~CFindBoxHost() = default;
};

// The host set here, else the main window when it implements the interface; null without.
CFindBoxHost* FindBoxHost();
void SetFindBoxHost(CFindBoxHost* host);

// The marker the find bar passes to the highlight removal.
inline constexpr const char* kHighlightSpanId = "kuk";

class CComboBoxFind : public orv::toolkit::EditControl
{
    Q_OBJECT
public:
    static constexpr int kCommandId = 49138;

    explicit CComboBoxFind(int id = kCommandId);

    // One search with the box's text: step mode for Next and Previous, the box's own
    // searches without it.
    void RunSearch(bool backwards, bool stepMode);
    // Focus into the edit, nothing selected, and with InstantSearch a search at once.
    void FocusFindBox();

    // 1 while the last search found nothing.
    BOOL notFound = FALSE;
    // A search's answer arrived (for those who wait on the page).
    std::function<void(bool found)> onSearchDone;

protected:
    bool keyPressed(QKeyEvent* event) override;
    void textChanged(const QString& text) override;
    void focusLost() override;

    // Without step mode the Video View's find box differs in nothing else.
    virtual bool hasStepMode() const { return true; }

private:
    void searchDone(bool found);
    void applyTextFormat();
};

// The Video View's find box: the find box without step mode.
class CComboBoxFindVideo : public CComboBoxFind
{
    Q_OBJECT
public:
    using CComboBoxFind::CComboBoxFind;
    void RunSearch() { CComboBoxFind::RunSearch(false, false); }

protected:
    bool hasStepMode() const override { return false; }
};

// Shows or hides the find bar's "Phrase not found." label; a not-found answer for an empty
// box changes nothing.
void ShowPhraseNotFound(orv::toolkit::EditControl* box, BOOL notFound);
