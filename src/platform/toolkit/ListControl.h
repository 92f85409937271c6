#pragma once

#include "Control.h"

#include <functional>

namespace orv::toolkit {

// The toolkit's temporary-item control flag: run-time entries made by list expansions.
inline constexpr int FlagTemporaryItem = 8;

// A control that stands in a menu (or bar) for a list that changes at run time: each time its
// popup is about to show it replaces the entries it made the last time by new temporary ones.
class ListControl : public Control
{
    Q_OBJECT
public:
    explicit ListControl(int id, QObject* parent = nullptr);

    // The bar it sits in is a popup menu.
    bool isInPopup() const;

protected:
    // Removes the controls that directly follow this one while their ids satisfy the test.
    void removeFollowing(const std::function<bool(int)>& ours);
    // Removes every control of the bar whose id lies in first..last, wherever it stands.
    void removeFromBar(int first, int last);
    // Inserts a temporary button at a bar position (-1: at the end); null without a bar.
    Control* insertItem(int position, int id, const QString& caption, int flags = FlagTemporaryItem);
    // The same for an entry that shows text from a page, a file or the user as it stands.
    Control* insertLiteralItem(int position, int id, const QString& text, int flags = FlagTemporaryItem);
    // Inserts a control made by the caller as a temporary entry.
    Control* insertMade(int position, Control* control, int flags = FlagTemporaryItem);
    // The bar position right after this control.
    int positionAfter() const;
};

} // namespace orv::toolkit
