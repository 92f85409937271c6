/*
 * Builds the page context menu's search entries and a file name from a page title. ContextSearchId
 * maps an engine to a command id. BuildContextSearch keeps the checked engines whose id falls in
 * the search range, labels each one and orders them by id. ContextSearchAddress fills an engine's
 * address with the percent-encoded text. TitleAsFileName is a separate helper.
 */
#include "ContextSearch.h"

#include <QMap>
#include <QUrl>

int ContextSearchId(const QString& title, int index)
{
    // The table is searched in order with a substring test, so "Google Images" must come before
    // "Google": a title "Google Images" also contains "Google" and would otherwise get 577.
    static const struct
    {
        const char* name;
        int id;
    } known[] = {{"Google Images", 580}, {"Google", 577}, {"Yahoo!", 578},   {"Wikipedia", 579}, {"Amazon", 581},
                 {"eBay", 582},          {"Facebook", 583}, {"YouTube", 584}, {"BitTorrent", 585}};
    for (const auto& entry : known) {
        if (title.contains(QLatin1String(entry.name)))
            return entry.id;
    }
    // Other engines are numbered by list position. For example, index 3 gives 590, and index 40
    // gives 627, which BuildContextSearch drops because it reaches ID_CONTEXT_SEARCH_ALL.
    return 587 + index;
}

QList<ContextSearchEntry> BuildContextSearch(const QString& text, const QList<ContextSearchEngine>& engines,
                                             const QString& labelFormat)
{
    QList<ContextSearchEntry> entries;
    if (text.isEmpty() || text == QLatin1String(" "))
        return entries;
    // Only the label is shortened; the entry keeps the full text. A 20-character text shows its
    // first 16 characters plus "...", 19 in all.
    const QString shown = text.size() > 16 ? text.left(16) + QStringLiteral("...") : text;
    QMap<int, ContextSearchEntry> byId;
    // From the last engine to the first, so that the first of two with one id wins.
    for (int i = int(engines.size()) - 1; i >= 0; --i) {
        const ContextSearchEngine& engine = engines.at(i);
        if (!engine.checked)
            continue;
        const int id = ContextSearchId(engine.title, i);
        // Only known ids and engines at indexes 0 to 39 pass this range test.
        if (id < ID_CONTEXT_SEARCH_FIRST || id >= ID_CONTEXT_SEARCH_ALL)
            continue;
        // The format's three "%s" in order: the text, an empty string, the engine's title.
        QString label = labelFormat;
        const QString parts[3] = {shown, QString(), engine.title};
        int from = 0;
        for (const QString& part : parts) {
            const int at = label.indexOf(QLatin1String("%s"), from);
            if (at < 0)
                break;
            label.replace(at, 2, part);
            // The search goes on after the inserted part, so a "%s" inside the selected text
            // itself is never replaced.
            from = at + int(part.size());
        }
        // QMap::insert replaces the entry already under that id, so the engine inserted last, the
        // one with the lowest index, is kept.
        byId.insert(id, ContextSearchEntry{id, label, text, i});
    }
    // QMap iterates in ascending key order, which gives the entries their command-id order.
    for (const ContextSearchEntry& entry : byId)
        entries << entry;
    return entries;
}

QString ContextSearchAddress(const ContextSearchEngine& engine, const QString& text)
{
    QString address = engine.url;
    // Characters outside the URL unreserved set are percent-encoded, so a blank becomes "%20" and
    // "&" becomes "%26". The engine's own url is untouched because the replace works on a copy.
    return address.replace(QLatin1String("%s"), QString::fromLatin1(QUrl::toPercentEncoding(text)));
}

QString TitleAsFileName(const QString& title)
{
    QString name;
    name.reserve(title.size());
    for (const QChar c : title) {
        if (c == u'\\' || c == u'/')
            name += u'-';
        else if (c == u':' || c == u'|')
            name += u' ';
        else if (c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            continue;
        else
            name += c;
    }
    name = name.trimmed();
    // Dots are stripped after trimming, so " ..name" becomes "name".
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    // Cutting at 200 can leave a trailing blank, hence the second trim.
    name = name.left(200).trimmed();
    return name.isEmpty() ? QStringLiteral("Untitled") : name;
}
