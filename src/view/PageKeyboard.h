#pragma once

// The keyboard after the user chose a page for a tab (an address entered, a pick from the
// address box's list, a favorite, a history entry): until the page opens, what the user types on
// in the window waits (platform/os/UnaskedWindows.h); a login or a download's Save As that answers
// instead takes it. Once the page opens in the tab the user sees, it takes the keyboard, so Page
// Down and Space scroll it, and the keys that waited follow: Page Up or Page Down first go to the
// page once it has loaded, anything else typed on stays with the control the user typed in (the
// address box, say), which keeps the keyboard. The user who took the keyboard elsewhere meanwhile
// keeps it there.

#include <QObject>
#include <QPointer>

class QWidget;

class PageKeyboard : public QObject
{
public:
    // page: the widget of the tab's page.
    explicit PageKeyboard(QWidget* page);
    ~PageKeyboard() override;

    // The user chose the page the tab opens next; the keyboard is where it is now. shownTab: the
    // tab is the one the user sees, whose window the user types in.
    void PageChosen(bool shownTab);
    // No page of the choice will open (it became a download, the load was stopped).
    void Forget();
    // The tab's next document opened. shownTab: the tab is the one the user sees;
    // typingInAddressBox: text typed in the address box and not entered.
    void PageOpened(bool shownTab, bool typingInAddressBox);
    // The tab's document has loaded: Page Up or Page Down that waited for it scroll it now.
    void PageLoaded();

private:
    QPointer<QWidget> m_page;
    bool m_chosen = false;
    // Keys for the page wait until it has loaded.
    bool m_keysForLoadedPage = false;
    bool m_loaded = false;
    // The window's keyboard as the choice found it.
    QPointer<QWidget> m_keyboardAtChoice;
};
