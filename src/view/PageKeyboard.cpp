#include "PageKeyboard.h"

#include "platform/os/UnaskedWindows.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

// The widget of the page's window that has the keyboard, or gets it back when the window is
// active again.
QWidget* keyboardOf(const QWidget* page)
{
    return page ? page->window()->focusWidget() : nullptr;
}

// A key that types or acts; a modifier alone does neither, and Enter again only chooses anew.
bool typesOn(const QKeyEvent* key)
{
    return !orv::os::isModifierKey(key->key()) && key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter;
}

} // namespace

PageKeyboard::PageKeyboard(QWidget* page) : m_page(page)
{
}

PageKeyboard::~PageKeyboard()
{
    Forget();
}

void PageKeyboard::PageChosen()
{
    if (!m_chosen && QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    m_chosen = true;
    m_keyboardAtChoice = keyboardOf(m_page);
}

void PageKeyboard::Forget()
{
    if (m_chosen && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_chosen = false;
    m_keyboardAtChoice = nullptr;
}

void PageKeyboard::PageOpened(bool shownTab, bool typingInAddressBox)
{
    if (!m_chosen)
        return;
    const QPointer<QWidget> before = m_keyboardAtChoice;
    Forget();
    if (!m_page || !shownTab || typingInAddressBox)
        return;
    // Moved on by the user since (a click, Tab): the keyboard stays where the user put it.
    QWidget* now = keyboardOf(m_page);
    if (now != before.data())
        return;
    if (now && (now == m_page || m_page->isAncestorOf(now)))
        return;
    m_page->setFocus(Qt::OtherFocusReason);
}

bool PageKeyboard::eventFilter(QObject* watched, QEvent* event)
{
    if (m_chosen && event->type() == QEvent::KeyPress && typesOn(static_cast<QKeyEvent*>(event)))
        Forget();
    return QObject::eventFilter(watched, event);
}
