#pragma once

// What Enter in an address box does with the typed text: a keyword search, a search for bare
// words with the first engine, or an address with its usual fix-ups. The frame's handler
// opens the result; this part only decides.

#include <QList>
#include <QString>

namespace orv::toolkit { class ComboBoxControl; }

struct AddressSearchEngine
{
    QString keyword;
    QString url; // search address; every "%s" is replaced by the words
};

struct AddressEnterAction
{
    enum class Kind {
        Nothing, // empty text: the notification stays unhandled
        Search,  // open url; it also becomes the box's edit text
        Open     // open url; listEntry goes to the top of the box's list unless listed
    };
    Kind kind = Kind::Nothing;
    QString url;
    QString listEntry;
    // The text names an FTP site: the web-based FTP view is switched on first.
    bool ftpView = false;
};

// The search address with every "%s" replaced by the words, percent-encoded as UTF-8 so that
// the words cannot add parameters or change the address's other parts.
QString FillSearchAddress(const QString& searchUrl, const QString& words);

// The decision for the text of an address box (trimmed here). An absolute local path
// ("/home/u/a.html") opens the local file.
AddressEnterAction ResolveAddressEnter(const QString& text, const QList<AddressSearchEngine>& engines);

// After the frame opened the action's address: a search address becomes the box's edit text, a
// typed address goes to the top of its list unless the list holds it (ignoring letter case).
void RememberEnteredAddress(orv::toolkit::ComboBoxControl& box, const AddressEnterAction& action);
