/*
 * Lets a control fill its bar with run-time entries. It finds its own place in the parent bar,
 * removes the entries it made before (either those right after it, by an id test, or any in an id
 * range) and inserts new temporary buttons or controls the caller made.
 */
#include "ListControl.h"

#include "CommandBar.h"

namespace orv::toolkit {

ListControl::ListControl(int id, QObject* parent) : Control(ControlType::Button, id, parent)
{
}

bool ListControl::isInPopup() const
{
    return parentBar() && parentBar()->kind() == BarKind::Popup;
}

int ListControl::positionAfter() const
{
    return parentBar() ? parentBar()->indexOf(this) + 1 : -1;
}

void ListControl::removeFollowing(const std::function<bool(int)>& ours)
{
    CommandBar* bar = parentBar();
    if (!bar)
        return;
    // Removing at a fixed index lets the next control slide into place. The loop ends at the first
    // control that fails the test, or when controlAt gives null.
    const int at = bar->indexOf(this) + 1;
    while (Control* next = bar->controlAt(at)) {
        if (!ours(next->id()))
            break;
        bar->removeAt(at);
    }
}

void ListControl::removeFromBar(int first, int last)
{
    CommandBar* bar = parentBar();
    if (!bar)
        return;
    // Walks backwards so that a removal never moves a control not yet visited. This control itself
    // stays even when its id is in the range.
    for (int i = bar->controlCount() - 1; i >= 0; --i) {
        Control* control = bar->controlAt(i);
        if (control != this && control->id() >= first && control->id() <= last)
            bar->removeAt(i);
    }
}

Control* ListControl::insertItem(int position, int id, const QString& caption, int flags)
{
    auto* item = new Control(ControlType::Button, id);
    item->setCaption(caption);
    return insertMade(position, item, flags);
}

Control* ListControl::insertLiteralItem(int position, int id, const QString& text, int flags)
{
    auto* item = new Control(ControlType::Button, id);
    item->setLiteralCaption(text);
    return insertMade(position, item, flags);
}

Control* ListControl::insertMade(int position, Control* control, int flags)
{
    CommandBar* bar = parentBar();
    // Without a bar the control is deleted here, so after a null return the caller must not use
    // it.
    if (!bar) {
        delete control;
        return nullptr;
    }
    control->setTemporary(true);
    control->setFlags(flags);
    return bar->insertControl(control, position);
}

} // namespace orv::toolkit
