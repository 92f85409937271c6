#include "PageKeyboard.h"

#include "platform/os/UnaskedWindows.h"

#include <QWidget>

namespace {

// The widget of the page's window that has the keyboard, or gets it back when the window is
// active again.
QWidget* keyboardOf(const QWidget* page)
{
    return page ? page->window()->focusWidget() : nullptr;
}

} // namespace

PageKeyboard::PageKeyboard(QWidget* page) : m_page(page)
{
}

PageKeyboard::~PageKeyboard()
{
    Forget();
}

void PageKeyboard::PageChosen(bool shownTab)
{
    m_chosen = true;
    m_keyboardAtChoice = keyboardOf(m_page);
    if (shownTab && m_page)
        orv::os::holdKeysForAnswer(m_page);
}

void PageKeyboard::Forget()
{
    if ((m_chosen || m_keysForLoadedPage) && m_page)
        orv::os::answerWithNothing(m_page);
    m_chosen = false;
    m_keysForLoadedPage = false;
    m_keyboardAtChoice = nullptr;
}

void PageKeyboard::PageLoaded()
{
    m_loaded = true;
    if (!m_keysForLoadedPage)
        return;
    m_keysForLoadedPage = false;
    if (m_page)
        orv::os::answerWithNothing(m_page);
}

void PageKeyboard::PageOpened(bool shownTab, bool typingInAddressBox)
{
    if (!m_chosen)
        return;
    m_chosen = false;
    m_loaded = false;
    const QPointer<QWidget> before = std::exchange(m_keyboardAtChoice, nullptr);
    if (!m_page)
        return;
    orv::os::answerWithPage(m_page, this, [this, before, shownTab, typingInAddressBox](orv::os::TypedAhead typed) {
        // The user typed on where they were: the keyboard stays there.
        if (!m_page || !shownTab || typingInAddressBox || typed == orv::os::TypedAhead::Typing)
            return true;
        // Moved on by the user since (a click, Tab): the keyboard stays where the user put it.
        QWidget* now = keyboardOf(m_page);
        if (now != before.data())
            return true;
        if (!now || (now != m_page && !m_page->isAncestorOf(now)))
            m_page->setFocus(Qt::OtherFocusReason);
        // Page Up or Page Down pressed while it came: they scroll the page once it is there.
        m_keysForLoadedPage = typed == orv::os::TypedAhead::PageKeys && !m_loaded;
        return !m_keysForLoadedPage;
    });
}
