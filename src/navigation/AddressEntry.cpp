/*
 * Turns the text typed in an address box into an action. ResolveAddressEnter chooses between a
 * keyword search, a search with the first engine and opening an address, and fills search
 * addresses through FillSearchAddress. After the address opens, RememberEnteredAddress records the
 * result in the box's edit text or its list.
 */
#include "AddressEntry.h"

#include "platform/toolkit/ComboBoxControl.h"

#include <QUrl>

QString FillSearchAddress(const QString& searchUrl, const QString& words)
{
    QString address = searchUrl;
    // The replacement works on a copy, so the engine's template stays unchanged; for example,
    // "q=%s" with "a&b" gives "q=a%26b".
    return address.replace(QLatin1String("%s"), QString::fromLatin1(QUrl::toPercentEncoding(words)));
}

AddressEnterAction ResolveAddressEnter(const QString& typed, const QList<AddressSearchEngine>& engines)
{
    AddressEnterAction action;
    QString text = typed.trimmed();
    if (text.isEmpty())
        return action;

    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank >= 0) {
        const QString firstWord = text.left(blank);
        const QString rest = text.mid(blank + 1).trimmed();
        // Engines are tried in list order, and the first whose keyword equals the first word (in
        // any case) wins. For example, "w harbour town" with keyword "w" searches for "harbour
        // town".
        for (const AddressSearchEngine& engine : engines) {
            if (firstWord.compare(engine.keyword, Qt::CaseInsensitive) == 0) {
                action.kind = AddressEnterAction::Kind::Search;
                action.url = FillSearchAddress(engine.url, rest);
                return action;
            }
        }
    }

    // A path from the file system's root is a local file, never a search.
    const bool localPath = text.startsWith(QLatin1Char('/'));
    // Any text without a dot, colon or backslash is searched with the first engine, including
    // several words that matched no keyword. Without engines, such text is opened as an address.
    if (!localPath && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char(':'))
        && !text.contains(QLatin1Char('\\')) && !engines.isEmpty()) {
        action.kind = AddressEnterAction::Kind::Search;
        action.url = FillSearchAddress(engines.first().url, text);
        return action;
    }

    action.kind = AddressEnterAction::Kind::Open;
    // This is a case-sensitive substring test, so "ftp" anywhere in the text counts.
    action.ftpView = text.contains(QLatin1String("ftp"));
    if (localPath)
        text = QUrl::fromLocalFile(text).toString();
    else if (text.contains(QLatin1Char(':')))
        text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    else if (!text.startsWith(QLatin1Char('\\')))
        text.prepend(QLatin1String("http://"));
    // url keeps any password, so the page opens with the login. Only the list entry loses the
    // password, and only the list entry loses a trailing slash.
    action.url = text;
    // The list is shown: a password written into the address stays out of it.
    const QUrl withLogin(text, QUrl::StrictMode);
    if (withLogin.isValid() && !withLogin.password().isEmpty())
        text = withLogin.toString(QUrl::RemovePassword);
    action.listEntry = text.endsWith(QLatin1Char('/')) ? text.chopped(1) : text;
    return action;
}

void RememberEnteredAddress(orv::toolkit::ComboBoxControl& box, const AddressEnterAction& action)
{
    if (action.kind == AddressEnterAction::Kind::Search) {
        box.setEditText(action.url);
        return;
    }
    if (action.kind != AddressEnterAction::Kind::Open)
        return;
    for (int i = 0; i < box.count(); ++i) {
        // Every entry is compared ignoring case, which keeps one entry per address: "Example.com"
        // after "example.com" adds nothing.
        if (box.string(i).compare(action.listEntry, Qt::CaseInsensitive) == 0)
            return;
    }
    box.insertString(0, action.listEntry);
}
