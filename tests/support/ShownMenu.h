#pragma once

// A popup menu the user opens runs a loop of its own until it closes: what the test does with it
// runs from a timer inside that loop, once the menu shows.

#include "TestEnvironment.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <functional>

namespace shownmenu {

// `open` opens the menu as the user does (it may return only once the menu closed); `act` gets
// the menu once it shows and leaves it open or closes it. True when the menu showed.
inline bool onShownMenu(const std::function<void()>& open, const std::function<void(QMenu*)>& act)
{
    bool seen = false;
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        reader.stop();
        seen = true;
        act(menu);
    });
    reader.start(10);
    open();
    const bool shown = QTest::qWaitFor([&] { return seen; }, orvtest::kSlowWorkMs);
    reader.stop();
    return shown;
}

} // namespace shownmenu
