#pragma once

// The browser view of one tab.
//
// Stand-in: an empty view that remembers the last address it was asked to show. Still missing:
// the web browser control and its events, the view settings of sections "View" and "OrvView"
// (ReadViewSettings reads nothing, WriteViewSettings writes nothing), the home page, and every
// command and member of the real view.

#include "platform/framework/View.h"

#include <QString>

class COrvView : public CView
{
public:
    COrvView();
    ~COrvView() override;

    // The view settings, read once by start-up and written once at exit.
    static void ReadViewSettings();
    static void WriteViewSettings();

    // Shows the address (here: remembers it).
    void Navigate2(const QString& address);
    // Shows the home page.
    void GoHome();

    const QString& GetLastNavigation() const { return m_strLastNavigation; }
    bool WentHome() const { return m_bWentHome; }

private:
    QString m_strLastNavigation;
    bool m_bWentHome = false;
};
