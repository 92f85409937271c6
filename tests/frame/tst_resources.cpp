/*
 * Validates the data files under the source tree's resources folder against the rules the program
 * relies on. Small helpers read a file into bytes, parse JSON objects or a simple INI form, and
 * walk menu and toolbar entries recursively, gathering command ids. Most tests collect every
 * problem into one error list and fail once with all of them joined, so a single run reports each
 * bad line. Every path is built from TestEnvironment::sourceDir(), whose folder initTestCase
 * checks first.
 */
#include <QtTest>

#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QRegularExpression>
#include <QStandardPaths>

#include "TestEnvironment.h"

// Checks the shipped data files: the string table, the menus, toolbars and accelerators, and the
// default support files that setup copies into the per-user folder.

namespace {

QString resourcesDir()
{
    return orvtest::TestEnvironment::sourceDir() + QStringLiteral("/resources");
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file yields empty bytes, so readIni then sees no sections and
    // reports no error.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QStringList filesIn(const QString& folder, const QString& pattern)
{
    QStringList paths;
    const QDir dir(resourcesDir() + u'/' + folder);
    // Only plain files matching the wildcard are returned, sorted by name, so the order of checks
    // and of error messages is stable.
    for (const QString& name : dir.entryList({pattern}, QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

// A minimal INI reader for the shipped files: sections and keys compare case-insensitively,
// the first occurrence of a key wins.
using IniSection = QHash<QString, QString>;
QHash<QString, IniSection> readIni(const QString& path, QStringList* errors)
{
    QHash<QString, IniSection> sections;
    QString current;
    int lineNumber = 0;
    // Each line is taken by value because it is trimmed in place. Trimming also strips a trailing
    // CR, so CRLF files parse the same way.
    for (QString line : QString::fromUtf8(readFile(path)).split(u'\n')) {
        ++lineNumber;
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            current = line.mid(1, line.size() - 2).trimmed().toLower();
            // Indexing creates the section even if no key follows, so an empty section still
            // exists in the result.
            sections[current];
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // equals is -1 when there is no '=' and 0 when the key would be empty. A key line before
        // any section header is also rejected.
        if (equals <= 0 || current.isEmpty()) {
            *errors << QStringLiteral("%1:%2: not a key=value line in a section").arg(path).arg(lineNumber);
            continue;
        }
        // Keys are lower-cased like section names, so a file's "S7" is found as "s7". For example,
        // "Line0 = a, b" under [Encoding] becomes section "encoding", key "line0", value "a, b".
        const QString key = line.left(equals).trimmed().toLower();
        if (!sections[current].contains(key))
            sections[current].insert(key, line.mid(equals + 1).trimmed());
    }
    return sections;
}

// Walks menu entries; collects problems and the ids of command entries.
void checkEntries(const QJsonArray& entries, const QString& where, QStringList* errors, QList<int>* commandIds)
{
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        // A separator must be an object holding only the separator flag; anything else in it is an
        // error.
        if (entry.value(u"separator").toBool()) {
            if (entry.size() != 1)
                *errors << where + QStringLiteral(": a separator carries nothing else");
            continue;
        }
        if (!entry.value(u"text").isString())
            *errors << where + QStringLiteral(": an entry without text");
        // toInt(-1) gives -1 both when the key is missing and when it is not a number, so a
        // non-numeric id is reported as out of range below.
        const int id = entry.value(u"id").toInt(-1);
        if (entry.contains(u"id") && (id <= 0 || id > 0xFFFF))
            *errors << where + QStringLiteral(": id %1 out of range").arg(entry.value(u"id").toVariant().toString());
        // An entry with items is a popup. It must hold a non-empty array, and its children are
        // checked with the popup text appended to the location, e.g. "menu_2.json/&Tools". The
        // popup's own id is never collected.
        if (entry.contains(u"items")) {
            if (!entry.value(u"items").isArray() || entry.value(u"items").toArray().isEmpty())
                *errors << where + QStringLiteral(": popup without items");
            checkEntries(entry.value(u"items").toArray(), where + u'/' + entry.value(u"text").toString(), errors,
                         commandIds);
        } else if (id <= 0) {
            *errors << where + QStringLiteral(": command \"%1\" without id").arg(entry.value(u"text").toString());
        } else {
            commandIds->append(id);
        }
    }
}

QJsonObject loadJson(const QString& path, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(readFile(path), &parseError);
    // Both a syntax error and a top-level array count as failure. The caller's error string is
    // only ever set here, never cleared.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        *error = QStringLiteral("%1: %2").arg(path, parseError.errorString());
    return document.object();
}

int idFromFileName(const QString& path)
{
    // For example, toolbar_185.json gives 185. A name without the pattern gives 0, because the
    // empty capture converts to 0.
    static const QRegularExpression number(QStringLiteral("_(\\d+)\\.json$"));
    return number.match(path).captured(1).toInt();
}

// The entries of the top-level popup of menu 2 whose text is `text`.
QJsonArray menuBarPopup(const QString& text)
{
    // A read or parse failure is not reported here; it just leaves no popup to match, so the
    // result is empty.
    QString error;
    const QJsonObject menu = loadJson(resourcesDir() + QStringLiteral("/menus/menu_2.json"), &error);
    // Texts are compared exactly, mnemonic ampersand included, and the first matching popup wins.
    for (const QJsonValue& value : menu.value(u"items").toArray())
        if (value.toObject().value(u"text").toString() == text)
            return value.toObject().value(u"items").toArray();
    return {};
}

QList<int> controlIds(const QJsonArray& entries)
{
    QList<int> ids;
    // Only the given level is read, and popups are not entered. A non-separator without an id
    // yields 0, which still keeps its position in the list.
    for (const QJsonValue& value : entries)
        if (!value.toObject().value(u"separator").toBool())
            ids << value.toObject().value(u"id").toInt();
    return ids;
}

} // namespace

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(resourcesDir()), "ORV_SOURCE_DIR must name the source tree (ctest sets it)");
    }

    void stringFilesFollowTheFormatWithoutDuplicates()
    {
        const QStringList files = filesIn(QStringLiteral("strings"), QStringLiteral("*.txt"));
        QVERIFY(!files.isEmpty());
        // An entry line is decimal digits followed directly by a TAB; the text after the TAB is
        // not checked.
        static const QRegularExpression entry(QStringLiteral("^(\\d+)\\t"));
        QHash<uint, QString> seen;
        QStringList errors;
        for (const QString& path : files) {
            int lineNumber = 0;
            for (QString line : QString::fromUtf8(readFile(path)).split(u'\n')) {
                ++lineNumber;
                // Files saved with CRLF endings still match, since the CR is removed before the
                // checks.
                if (line.endsWith(u'\r'))
                    line.chop(1);
                if (line.isEmpty() || line.startsWith(u'#'))
                    continue;
                const QString where = QStringLiteral("%1:%2").arg(QFileInfo(path).fileName()).arg(lineNumber);
                const QRegularExpressionMatch match = entry.match(line);
                bool ok = false;
                // toUInt's ok flag catches digit runs too long for uint, which the regex alone
                // would accept.
                const uint id = match.captured(1).toUInt(&ok);
                if (!match.hasMatch() || !ok || id == 0 || id > 0xFFFF) {
                    errors << where + QStringLiteral(": expected an id from 1 to 65535, a TAB and the text");
                    continue;
                }
                // seen spans every string file, so an id must be unique across all of them, not
                // just within one file. Because insert overwrites, the message names the latest
                // earlier location.
                if (seen.contains(id))
                    errors << where + QStringLiteral(": id %1 also in %2").arg(id).arg(seen.value(id));
                seen.insert(id, where);
            }
        }
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        // Texts that start-up, the panes and the message boxes need.
        for (uint id : {50u, 57127u, 57344u, 57070u, 20017u, 20000u, 20012u, 20018u, 20013u, 20014u, 20015u})
            QVERIFY2(seen.contains(id), qPrintable(QStringLiteral("string %1 is missing").arg(id)));
    }

    void menusAndToolbarsAreWellFormed()
    {
        const QStringList files = filesIn(QStringLiteral("menus"), QStringLiteral("menu_*.json"))
                                  + filesIn(QStringLiteral("toolbars"), QStringLiteral("toolbar_*.json"));
        QVERIFY(files.size() >= 7);
        static const QStringList styles = {QStringLiteral("button"), QStringLiteral("splitPopup"),
                                           QStringLiteral("buttonPopup"), QStringLiteral("combo"),
                                           QStringLiteral("edit")};
        QStringList errors;
        for (const QString& path : files) {
            QString error;
            const QJsonObject root = loadJson(path, &error);
            if (!error.isEmpty()) {
                errors << error;
                continue;
            }
            const QString name = QFileInfo(path).fileName();
            if (root.value(u"id").toInt() != idFromFileName(path))
                errors << name + QStringLiteral(": id does not match the file name");
            // A resource counts as a toolbar if it has a buttons key; otherwise its entries are
            // read from items.
            const bool toolbar = root.contains(u"buttons");
            const QJsonArray entries = root.value(toolbar ? u"buttons" : u"items").toArray();
            if (entries.isEmpty())
                errors << name + QStringLiteral(": no entries");
            QList<int> ids;
            checkEntries(entries, name, &errors, &ids);
            // Style is checked only on top-level toolbar buttons. Separators are exempt, and
            // nested popup entries are not examined.
            if (toolbar) {
                for (const QJsonValue& value : entries) {
                    const QJsonObject button = value.toObject();
                    if (!button.value(u"separator").toBool() && !styles.contains(button.value(u"style").toString()))
                        errors << name + QStringLiteral(": button %1 has no known style").arg(button.value(u"id").toInt());
                }
            }
            // A command id found twice in one resource would make the find-by-id lookups ambiguous.
            QSet<int> unique;
            // ids holds nested popup commands too, so the same command in two popups of one menu
            // also counts as a repeat. The same id in different files is allowed.
            for (int id : ids)
                if (unique.contains(id))
                    errors << name + QStringLiteral(": command %1 appears twice").arg(id);
                else
                    unique.insert(id);
        }
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    }

    void barsHoldTheControlsOthersLookUp()
    {
        QString error;
        const QJsonObject navigate = loadJson(resourcesDir() + QStringLiteral("/toolbars/toolbar_185.json"), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Controls of the Navigate toolbar are shown and hidden by index.
        const QList<int> expected = {139, 140, 141, 142, 57545, 57546, 57901, 32772,
                                     32776, 57048, 32811, 32775, 57584, 57578, 57579};
        // The whole ordered list is compared, so adding, removing or reordering any non-separator
        // button fails. Separators do not take a position.
        QCOMPARE(controlIds(navigate.value(u"buttons").toArray()), expected);

        // The add-ons popup goes into the menu whose first item is 57040 and which holds 146;
        // add-on menu entries may go to the menu that holds 57049.
        const QList<int> tools = controlIds(menuBarPopup(QStringLiteral("&Tools")));
        QVERIFY(!tools.isEmpty());
        QCOMPARE(tools.first(), 57040);
        QVERIFY(tools.contains(146));
        QVERIFY(tools.size() < 9); // the add-ons icon goes on item 1 only once the add-ons popup is in
        QVERIFY(controlIds(menuBarPopup(QStringLiteral("&Help"))).contains(57049));
    }

    void acceleratorsAreSingleKeysOfKnownCommands()
    {
        QString error;
        const QJsonObject root = loadJson(resourcesDir() + QStringLiteral("/menus/accelerators.json"), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        // known gathers command ids from every menu and toolbar. Structural problems found there
        // go into ignored and are left to menusAndToolbarsAreWellFormed.
        QSet<int> known;
        for (const QString& path : filesIn(QStringLiteral("menus"), QStringLiteral("menu_*.json"))
                                       + filesIn(QStringLiteral("toolbars"), QStringLiteral("toolbar_*.json"))) {
            const QJsonObject bar = loadJson(path, &error);
            QList<int> ids;
            QStringList ignored;
            checkEntries(bar.value(bar.contains(u"buttons") ? u"buttons" : u"items").toArray(), path, &ignored, &ids);
            known.unite(QSet<int>(ids.begin(), ids.end()));
        }
        known.insert(57054); // the favorites list control makes this item when its menu opens

        QStringList errors;
        QSet<QString> keys;
        const QJsonArray accelerators = root.value(u"accelerators").toArray();
        QVERIFY(!accelerators.isEmpty());
        for (const QJsonValue& value : accelerators) {
            const QString text = value.toObject().value(u"key").toString();
            const int id = value.toObject().value(u"id").toInt();
            // A text with two chords, such as "Ctrl+K, Ctrl+C", has a count of 2 and is rejected;
            // text that does not parse to a key fails the same check.
            const QKeySequence sequence(text, QKeySequence::PortableText);
            if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown)
                errors << QStringLiteral("\"%1\" is not one key").arg(text);
            // Keys are compared in their canonical PortableText form, so two spellings of the same
            // key collide as duplicates.
            const QString normal = sequence.toString(QKeySequence::PortableText);
            if (keys.contains(normal))
                errors << QStringLiteral("\"%1\" is given twice").arg(text);
            keys.insert(normal);
            if (!known.contains(id))
                errors << QStringLiteral("\"%1\" runs %2, which no menu or toolbar holds").arg(text).arg(id);
        }
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    }

    void commandIconsNameThemeIcons()
    {
        QString error;
        const QJsonObject root = loadJson(resourcesDir() + QStringLiteral("/icons/icons.json"), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Without a desktop platform theme Qt searches only its own resources for themes.
        QIcon::setThemeSearchPaths(QIcon::themeSearchPaths()
                                   + QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                               QStringLiteral("icons"), QStandardPaths::LocateDirectory));
        // The theme named in icons.json becomes the application theme, so hasThemeIcon below
        // answers for that theme.
        QIcon::setThemeName(root.value(u"theme").toString());
        QStringList errors;
        QSet<int> ids;
        for (const QJsonValue& value : root.value(u"icons").toArray()) {
            const int id = value.toObject().value(u"id").toInt();
            const QString name = value.toObject().value(u"name").toString();
            // A missing id reads as 0 and is rejected the same way as a repeated one.
            if (id <= 0 || ids.contains(id))
                errors << QStringLiteral("command %1 is missing or given twice").arg(id);
            ids.insert(id);
            if (!QIcon::hasThemeIcon(name))
                errors << QStringLiteral("the theme has no icon \"%1\"").arg(name);
        }
        QVERIFY(!ids.isEmpty());
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    }

    void supportFilesExist_data()
    {
        QTest::addColumn<QString>("path");
        // Folders are listed too, such as Config, Config/rss and Config/Images, since
        // QFileInfo::exists also accepts directories. Each path doubles as the name of its data
        // row.
        for (const char* path : {"Config", "Config/Encoding.ini", "Config/Layout.ini", "Config/QuickSearch.ini",
                                 "Config/Search.htm", "Config/Tables.css", "Config/rss", "Config/Images"})
            QTest::newRow(path) << QString::fromLatin1(path);
    }

    void supportFilesExist()
    {
        QFETCH(QString, path);
        QVERIFY(QFileInfo::exists(resourcesDir() + QStringLiteral("/support/") + path));
    }

    void encodingListHasRowsAndSeparators()
    {
        QStringList errors;
        const auto ini = readIni(resourcesDir() + QStringLiteral("/support/Config/Encoding.ini"), &errors);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        const IniSection section = ini.value(QStringLiteral("encoding"));
        int items = 0;
        // Rows are read as line0, line1 and so on, until the first missing or empty value. A row
        // without a comma is a separator; any other row needs text on both sides of its first
        // comma.
        for (int i = 0;; ++i) {
            const QString row = section.value(QStringLiteral("line%1").arg(i));
            if (row.isEmpty())
                break;
            const qsizetype comma = row.indexOf(u',');
            if (comma < 0)
                continue; // a separator row
            QVERIFY2(!row.left(comma).trimmed().isEmpty() && !row.mid(comma + 1).trimmed().isEmpty(), qPrintable(row));
            QVERIFY2(row.size() <= 99, qPrintable(row)); // longer rows are cut when read
            ++items;
        }
        QVERIFY(items > 0);
        // Every row is reached: the list has no gap in its numbering.
        int rows = 0;
        // Counts consecutive lineN keys from 0. Equality with the section size means there is no
        // gap and no other key; for example, line0, line1, line3 gives 2 rows against a size of 3
        // and fails.
        while (section.contains(QStringLiteral("line%1").arg(rows)))
            ++rows;
        QCOMPARE(rows, section.size());
    }

    void searchEngineListIsReadable()
    {
        QStringList errors;
        const auto ini = readIni(resourcesDir() + QStringLiteral("/support/Config/QuickSearch.ini"), &errors);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        const IniSection section = ini.value(QStringLiteral("quicksearch"));
        int engines = 0;
        int checked = 0;
        // Engine N uses the keys sN (its URL), tN, nN and cN, lower-cased by readIni. Counting
        // stops at the first missing or empty sN.
        for (;; ++engines) {
            const QString url = section.value(QStringLiteral("s%1").arg(engines));
            if (url.isEmpty())
                break;
            QVERIFY2(url.contains(QStringLiteral("%s")), qPrintable(url));
            QVERIFY(url.size() <= 253);
            QVERIFY(!section.value(QStringLiteral("t%1").arg(engines)).isEmpty());
            QVERIFY(!section.value(QStringLiteral("n%1").arg(engines)).isEmpty());
            // Only the exact value "1" counts as ticked.
            checked += section.value(QStringLiteral("c%1").arg(engines)) == QStringLiteral("1");
        }
        QVERIFY(engines > 0);
        QCOMPARE(section.size(), engines * 4); // no engine hides behind a gap in the numbering
        QVERIFY(checked > 0);                  // the search box starts on the last ticked engine
        QCOMPARE(section.value(QStringLiteral("n0")), QStringLiteral("g"));
    }
};

ORV_TEST_MAIN(TestResources)
#include "tst_resources.moc"
