#pragma once

// The keyboard after the user chose a page for a tab (an address entered, a pick from the
// address box's list, a favorite, a history entry): once the page opens in the tab the user sees,
// it takes the keyboard, so Page Down and Space scroll it. The user who went on typing meanwhile
// (in the address box, say) or took the keyboard elsewhere keeps it where it is.

#include <QObject>
#include <QPointer>

class QWidget;

class PageKeyboard : public QObject
{
public:
    // page: the widget of the tab's page.
    explicit PageKeyboard(QWidget* page);
    ~PageKeyboard() override;

    // The user chose the page the tab opens next; the keyboard is where it is now.
    void PageChosen();
    // No page of the choice will open (it became a download, the load was stopped).
    void Forget();
    // The tab's next document opened. shownTab: the tab is the one the user sees;
    // typingInAddressBox: text typed in the address box and not entered.
    void PageOpened(bool shownTab, bool typingInAddressBox);

protected:
    // Watches for keys typed between the choice and the page.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_page;
    bool m_chosen = false;
    // The window's keyboard as the choice found it.
    QPointer<QWidget> m_keyboardAtChoice;
};
