#pragma once

// What Enter in an address box opens: a keyword search, a bare-word search with the first
// search engine, a local file, or the typed address with its fix-ups.

#include "navigation/AddressEntry.h"

#include <QList>
#include <QString>

struct SearchEngineRef
{
    QString keyword;
    QString url; // holds "%s" where the words go
};

struct AddressEnterResult
{
    bool handled = false;   // false for an empty text
    QString openUrl;        // what to open in the active tab
    QString editText;       // the box's new edit text (empty: leave it)
    QString listEntry;      // the entry for the box's list (empty: none)
    bool webBasedFtp = false;
};

AddressEnterResult ResolveAddressEnter(const QString& typed, const QList<SearchEngineRef>& engines);

namespace toolkit { class ComboBoxControl; }

// Enter in an address box: opens what ResolveAddressEnter gives in the active tab and updates
// the box (its edit text, and its list for typed addresses). False for an empty text.
bool OpenTypedAddress(const QString& typed, const QList<SearchEngineRef>& engines, toolkit::ComboBoxControl* box);
