/*
 * Runs find-in-page for the find bar's box through a CFindBoxHost, which FindBoxHost picks: the
 * host set explicitly first, else the main window. RunSearch turns the settings into flags and
 * asks the host. The host's answer comes back through searchDone, which sets notFound, shows or
 * hides the label, recolours the edit and then calls onSearchDone. Typing, losing focus and
 * focusing the box start searches, depending on InstantSearch.
 */
#include "ComboBoxFind.h"

#include "platform/framework/StringTable.h"
#include "platform/framework/WinApp.h"
#include "platform/toolkit/CommandBars.h"
#include "settings/FrameSettings.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace {
constexpr int kPhraseNotFoundId = 56003;

CFindBoxHost*& explicitHost()
{
    static CFindBoxHost* host = nullptr;
    return host;
}
} // namespace

CFindBoxHost* FindBoxHost()
{
    // A host set through SetFindBoxHost wins; setting it back to null falls back to the main
    // window again.
    if (CFindBoxHost* host = explicitHost())
        return host;
    return dynamic_cast<CFindBoxHost*>(AfxGetMainWnd());
}

void SetFindBoxHost(CFindBoxHost* host)
{
    explicitHost() = host;
}

CComboBoxFind::CComboBoxFind(int id)
    : EditControl(id)
{
}

void CComboBoxFind::RunSearch(bool backwards, bool stepMode)
{
    // Without step mode, every search goes forward and takes the box's own branch below.
    if (!hasStepMode()) {
        backwards = false;
        stepMode = false;
    }
    int flags = 0;
    // The flags add up: MatchCase with backwards gives 4 + 1 = 5.
    if (g_Settings.MatchCase)
        flags |= 4;
    if (g_Settings.WholeWord)
        flags |= 2;
    if (backwards)
        flags |= 1;
    const QString text = editText();
    // The answer may arrive after the box is gone; the guard turns such a late answer into
    // nothing.
    QPointer<CComboBoxFind> guard(this);
    auto done = [guard](bool found) {
        if (guard)
            guard->searchDone(found);
    };
    CFindBoxHost* host = FindBoxHost();
    if (!host) {
        // Without a host the answer is "not found" at once, so a non-empty box turns red.
        searchDone(false);
        return;
    }
    const QString marker = QString::fromLatin1(kHighlightSpanId);
    if (stepMode) {
        // Next and Previous end Highlight All: the marks are cleared and the setting itself is
        // switched off before a plain find.
        if (g_Settings.HighlightAll) {
            host->ClearPageHighlights(marker, {});
            g_Settings.HighlightAll = 0;
        }
        host->FindTextInPage(text, flags, done);
        return;
    }
    if (!g_Settings.HighlightAll) {
        host->FindTextInPage(text, flags, done);
        return;
    }
    host->ClearPageHighlights(marker, {});
    // Highlight All first clears the old marks, then marks every match of the lowered text.
    host->HighlightAllInPage(text.toLower(), true, done);
}

void CComboBoxFind::searchDone(bool found)
{
    notFound = found ? FALSE : TRUE;
    ShowPhraseNotFound(this, notFound);
    applyTextFormat();
    if (onSearchDone)
        onSearchDone(found);
}

void CComboBoxFind::FocusFindBox()
{
    if (QLineEdit* edit = lineEdit()) {
        edit->setFocus(Qt::ShortcutFocusReason);
        // Nothing selected: at once, or the focus's select-all would let the next key typed
        // replace the text (a letter find-as-you-type put there); and again once the focus
        // change has settled (a posted select message).
        const auto deselect = [](QLineEdit* field) {
            field->deselect();
            field->setCursorPosition(field->text().size());
        };
        deselect(edit);
        QPointer<QLineEdit> guard(edit);
        // The timer's context is the edit itself, so the delayed deselect is dropped along with
        // the edit, and the guard checks again.
        QTimer::singleShot(0, edit, [guard, deselect] {
            if (guard)
                deselect(guard);
        });
    }
    if (g_Settings.InstantSearch)
        RunSearch(false, false);
}

bool CComboBoxFind::keyPressed(QKeyEvent* event)
{
    // Only a plain Escape is consumed. Every other key, and Escape with a modifier, goes on to the
    // box.
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier)
        return false;
    // The text stays for Next and Previous; the user is back on the page.
    if (CFindBoxHost* host = FindBoxHost())
        host->FocusPage();
    return true;
}

void CComboBoxFind::textChanged(const QString&)
{
    if (g_Settings.InstantSearch) {
        RunSearch(false, false);
    } else {
        // Without InstantSearch an edit only clears the red state; the search waits until the box
        // loses focus.
        notFound = FALSE;
        ShowPhraseNotFound(this, FALSE);
    }
    applyTextFormat();
}

void CComboBoxFind::focusLost()
{
    ShowPhraseNotFound(this, FALSE);
    if (!g_Settings.InstantSearch)
        RunSearch(false, false);
}

void CComboBoxFind::applyTextFormat()
{
    QLineEdit* edit = lineEdit();
    if (!edit)
        return;
    // An empty palette inherits the normal colours again.
    QPalette palette;
    // An empty box never shows red, even after a failed search.
    if (notFound && !edit->text().isEmpty()) {
        palette = edit->palette();
        palette.setColor(QPalette::Text, QColor(255, 255, 255));
        palette.setColor(QPalette::Base, QColor(255, 102, 102));
    }
    edit->setPalette(palette);
}

void ShowPhraseNotFound(orv::toolkit::EditControl* box, BOOL notFound)
{
    if (!box)
        return;
    if (notFound && box->editText().isEmpty())
        return;
    orv::toolkit::CommandBars* bars = box->commandBars();
    orv::toolkit::Control* label = bars ? bars->findControl(kPhraseNotFoundId) : nullptr;
    if (!label)
        return;
    // The label is forced to a caption each time, and its text and tooltip are reloaded from the
    // string table.
    if (label->style() != orv::toolkit::ButtonCaption)
        label->setStyle(orv::toolkit::ButtonCaption);
    const QString text = ResString(kPhraseNotFoundId);
    label->setCaption(text);
    label->setTooltip(text);
    label->setVisible(notFound != FALSE);
}
