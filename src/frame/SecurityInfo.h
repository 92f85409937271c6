#pragma once

// What the security commands tell about the active tab's page: its connection (the security
// label, the host, whether the connection is secure) and its security zone.

#include <QString>

struct PageSecurity
{
    QString address;
    QString label;   // the view's security label, empty without one
    bool secure = false;
};

// The text of Security Information.
QString SecurityInfoText(const PageSecurity& page);
// The text of the zone pane's command for a page in the zone (0 to 4); without a connection
// found, a web page's text says so.
QString ZoneInfoText(const QString& address, int zone, bool connected = true);
