/*
 * Tests the list controls by placing each one in a command bar, firing the menu's aboutToShow and
 * comparing the entries that result. The controls covered are the closed-tab bin, tab history,
 * page feeds, skins and favorite folders. A FakeHost is installed before each test and removed
 * after it, and it feeds the controls their closed tabs, history and feeds. Skin tests write
 * themes.ini into the config folder and delete it afterwards, and favorites tests build a folder
 * tree in a temporary directory. Most lists are opened twice so that a second fill is shown to add
 * no duplicates.
 */
#include "navigation/FavoriteControls.h"
#include "navigation/ListControls.h"

#include "TestEnvironment.h"
#include "settings/FrameSettings.h"
#include "system/FolderHelpers.h"

#include "platform/toolkit/CommandBar.h"

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QTemporaryDir>

using orv::toolkit::BarKind;
using orv::toolkit::CommandBar;
using orv::toolkit::Control;

namespace {

// Creates any missing parent folders before writing. A failed open records a test failure but only
// returns from this helper, so the caller keeps running.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// When tab is false, both active-tab queries return false and leave their out-parameters
// untouched. A current of -1 marks no history entry as the current one.
struct FakeHost : CListControlHost
{
    QStringList closed;
    bool tab = true;
    QStringList history;
    int current = -1;
    QList<QPair<QString, QString>> feeds;
    QStringList ClosedTabUrls() const override { return closed; }
    bool ActiveTabHistory(QStringList* urls, int* position) const override
    {
        if (!tab)
            return false;
        *urls = history;
        *position = current;
        return true;
    }
    bool ActiveTabFeeds(QList<QPair<QString, QString>>* out) override
    {
        if (!tab)
            return false;
        *out = feeds;
        return true;
    }
};

// A popup menu holding a leading entry, the list control and a trailing entry.
struct FakeMenu
{
    // The fixed buttons with ids 1 and 2 bracket the list, so a test can see where the list's
    // entries land relative to them.
    CommandBar bar{BarKind::Popup, QStringLiteral("Menu")};
    Control* control;
    explicit FakeMenu(Control* list)
    {
        bar.addControl(orv::toolkit::ControlType::Button, 1, QStringLiteral("Before"));
        control = bar.insertControl(list);
        bar.addControl(orv::toolkit::ControlType::Button, 2, QStringLiteral("After"));
    }
    // (id, caption) of every shown entry, in order; "|" marks a group start.
    QStringList entries() const
    {
        QStringList out;
        for (Control* c : bar.controls()) {
            if (!c->isVisible())
                continue;
            out << (c->beginGroup() ? QStringLiteral("|") : QString()) + QString::number(c->id()) + QLatin1Char(' ')
                       + c->caption();
        }
        return out;
    }
    Control* byId(int id) const { return bar.findControl(id); }
};

// A menu entry's text as the menu draws it: "&&" shows one "&", a single "&" underlines the
// character after it and is not drawn.
QString drawnText(const QString& text)
{
    // Worked cases: "a&&b" gives "a&b", "&News" gives "News", and "x&" gives "x", because a
    // trailing "&" breaks the loop with nothing after it.
    QString drawn;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (++i >= text.size())
                break;
        }
        drawn += text[i];
    }
    return drawn;
}

} // namespace

class TestListControls : public QObject
{
    Q_OBJECT

private slots:
    // The host pointer is set before m_host is reset. Assigning a new FakeHost keeps the same
    // address, so the host sees empty lists and the default tab and current values.
    void init() { SetListControlHost(&m_host); m_host = FakeHost(); }
    void cleanup() { SetListControlHost(nullptr); }

    void closedTabs_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("none") << 0;
        QTest::newRow("two") << 2;
        // A count of 150 exceeds the 99 ids the bin lists, so this row checks the cap.
        QTest::newRow("ninety-nine") << 99;
        QTest::newRow("more than the ids hold") << 150;
    }
    void closedTabs()
    {
        QFETCH(int, count);
        for (int i = 0; i < count; ++i)
            m_host.closed << QStringLiteral("http://site%1.example/").arg(i);
        FakeMenu menu(new CControlBin);
        // Opening twice lists every address once.
        menu.bar.menu()->aboutToShow();
        menu.bar.menu()->aboutToShow();
        const QStringList entries = menu.entries();
        // The expected size is the two fixed buttons, plus the empty-trash entry, plus the listed
        // addresses. With 150 closed tabs that is 2 + 1 + 99 = 102.
        const int listed = qMin(count, 99);
        QCOMPARE(entries.size(), 2 + 1 + listed);
        QCOMPARE(entries.at(1), QStringLiteral("33101 &Empty URL Trash Can"));
        // The empty-trash entry is always shown but is enabled only when some tab has been closed.
        QCOMPARE(menu.byId(33101)->isEnabled(), count > 0);
        if (listed) {
            // The first address starts a group directly after the empty-trash entry and takes id
            // 33102.
            QCOMPARE(entries.at(2), QStringLiteral("|33102 http://site0.example/"));
            QCOMPARE(entries.at(1 + listed), QStringLiteral("%1 http://site%2.example/").arg(33101 + listed).arg(listed - 1));
        }
        QCOMPARE(entries.last(), QStringLiteral("2 After"));
        for (Control* c : menu.bar.controls())
            QVERIFY(!c->isTemporary() || c->id() <= 33200);
    }

    // A closed tab's or a tab history's address, a page feed's title and a skin file's name are
    // drawn as they stand: an "&" in them marks no mnemonic.
    void listedTextIsShownAsItIs_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("text");
        QTest::newRow("closed tab: query") << "closed" << QStringLiteral("http://site.example/list?n=12&max=110");
        QTest::newRow("closed tab: doubled") << "closed" << QStringLiteral("http://site.example/?a&&b");
        QTest::newRow("closed tab: at the end") << "closed" << QStringLiteral("http://site.example/x&");
        QTest::newRow("tab history: query") << "history" << QStringLiteral("http://site.example/list?n=12&max=110");
        QTest::newRow("page feed") << "feeds" << QStringLiteral("Fish & Chips &News");
        QTest::newRow("skin file") << "skins" << QStringLiteral("Black & White &Co");
    }
    void listedTextIsShownAsItIs()
    {
        QFETCH(QString, list);
        QFETCH(QString, text);
        // Each branch fills exactly one host list, or the themes file, and records the id its
        // single entry gets.
        Control* made = nullptr;
        int id = 0;
        if (list == QLatin1String("closed")) {
            m_host.closed << text;
            made = new CControlBin;
            id = 33102;
        } else if (list == QLatin1String("history")) {
            m_host.history << text;
            m_host.current = 0;
            made = new CControlUrls;
            id = 33001;
        } else if (list == QLatin1String("feeds")) {
            m_host.feeds.append({text, QStringLiteral("http://feeds.example/rss")});
            made = new CControlRSS;
            id = 33301;
        } else {
            // The skin's caption comes from the file name stem, so the text is placed between the
            // folder and the extension.
            writeFile(GetConfigFolder() + "themes.ini", "[Themes]\r\ntheme0=/skins/" + text.toUtf8() + ".msstyles\r\n");
            made = new CControlSkins;
            id = 800;
        }
        FakeMenu menu(made);
        menu.bar.menu()->aboutToShow();
        Control* entry = menu.byId(id);
        QVERIFY(entry);
        const QString shown = entry->action()->text();
        // Getting the original text back through drawnText means every "&" in the action text was
        // doubled. The next check confirms that no mnemonic is left in it.
        QCOMPARE(drawnText(shown), text);
        QVERIFY(QKeySequence::mnemonic(shown).isEmpty());
        if (list == QLatin1String("skins"))
            QFile::remove(GetConfigFolder() + "themes.ini");
    }

    void tabHistory_data()
    {
        QTest::addColumn<bool>("tab");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("current");
        QTest::newRow("no active tab") << false << 0 << -1;
        QTest::newRow("three") << true << 3 << 1;
        // A hundred entries fill ids 33001 to 33100 exactly, and the last one, 33100, is the
        // current entry.
        QTest::newRow("hundred") << true << 100 << 99;
    }
    void tabHistory()
    {
        QFETCH(bool, tab);
        QFETCH(int, count);
        QFETCH(int, current);
        m_host.tab = tab;
        for (int i = 0; i < count; ++i)
            m_host.history << QStringLiteral("http://h%1.example/").arg(i);
        m_host.current = current;
        FakeMenu menu(new CControlUrls);
        menu.bar.menu()->aboutToShow();
        menu.bar.menu()->aboutToShow();
        // The list control itself stays visible only when there is no active tab. With a tab, it
        // is hidden and its entries take its place.
        QCOMPARE(menu.control->isVisible(), !tab);
        int listed = 0;
        for (Control* c : menu.bar.controls()) {
            if (c->id() >= 33001 && c->id() <= 33100) {
                // The caption index comes from the id, so id 33001 + i must show history address
                // i. Only the entry at position current is checked.
                QCOMPARE(c->caption(), QStringLiteral("http://h%1.example/").arg(c->id() - 33001));
                QCOMPARE(c->isChecked(), c->id() - 33001 == current);
                QVERIFY(c->isTemporary());
                ++listed;
            }
        }
        QCOMPARE(listed, count);
    }

    void pageFeeds_data()
    {
        QTest::addColumn<bool>("tab");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("firstEntries");
        // Without a tab, nothing appears between the fixed buttons.
        QTest::newRow("no tab stays hidden") << false << 0 << QStringList{"1 Before", "2 After"};
        // With a tab but no feeds, one placeholder entry is shown at 33301. It is checked below to
        // be disabled.
        QTest::newRow("no feeds") << true << 0 << QStringList{"1 Before", "33301 No RSS", "2 After"};
        QTest::newRow("two feeds") << true << 2 << QStringList{"1 Before", "33301 Feed 0", "33302 Feed 1", "2 After"};
        // 120 feeds are cut to 99 entries, so the menu holds 2 + 99 entries and no placeholder.
        QTest::newRow("capped at 99") << true << 120 << QStringList{"1 Before", "33301 Feed 0"};
    }
    void pageFeeds()
    {
        QFETCH(bool, tab);
        QFETCH(int, count);
        QFETCH(QStringList, firstEntries);
        m_host.tab = tab;
        for (int i = 0; i < count; ++i)
            m_host.feeds.append({QStringLiteral("Feed %1").arg(i), QStringLiteral("http://f%1.example/rss").arg(i)});
        FakeMenu menu(new CControlRSS);
        menu.bar.menu()->aboutToShow();
        menu.bar.menu()->aboutToShow();
        const QStringList entries = menu.entries();
        QCOMPARE(entries.mid(0, firstEntries.size()), firstEntries);
        QVERIFY(!menu.control->isVisible());
        if (count == 0 && tab)
            QVERIFY(!menu.byId(33301)->isEnabled());
        if (count > 99)
            QCOMPARE(entries.size(), 2 + 99);
        for (Control* c : menu.bar.controls())
            QVERIFY(c->id() < 33400);
    }

    void skins()
    {
        const QString config = GetConfigFolder();
        QVERIFY(!config.isEmpty());
        // The entries are: Blue (.msstyles) is listed, Plain.txt is skipped for its extension, and
        // Dark.CJSTYLES is listed despite its uppercase extension. The empty theme3 stops the
        // scan, so After.cjstyles is never reached.
        writeFile(config + "themes.ini", "[Themes]\r\ntheme0=C:\\Styles\\Blue.msstyles\r\ntheme1=/x/Plain.txt\r\n"
                                         "theme2=Dark.CJSTYLES\r\ntheme3=\r\ntheme4=After.cjstyles\r\n");
        g_Settings.ThemesSkin = 1;
        // With skins enabled, the last skin name "dark" matches the listed "Dark" without regard
        // to case, so entry 801 is the one checked.
        g_Settings.ThemesLastSkinName = QStringLiteral("dark");
        FakeMenu menu(new CControlSkins);
        menu.bar.menu()->aboutToShow();
        menu.bar.menu()->aboutToShow();
        // Skins are appended at the end; another extension is skipped, an empty entry ends it.
        QCOMPARE(menu.entries(), (QStringList{"1 Before", "2 After", "|800 Blue", "801 Dark"}));
        // The parameter holds the full path from the file, while the caption is only the stem.
        QCOMPARE(menu.byId(800)->parameter(), QStringLiteral("C:\\Styles\\Blue.msstyles"));
        QVERIFY(!menu.byId(800)->isChecked());
        QVERIFY(menu.byId(801)->isChecked());
        QFile::remove(config + "themes.ini");
    }

    void skinPathReadWhole()
    {
        const QString config = GetConfigFolder();
        QString path = QStringLiteral("/skins");
        // Builds a path longer than 300 characters to check that the entry's caption and parameter
        // come from the whole value.
        while (path.size() < 300)
            path += QStringLiteral("/a-long-folder-name-%1").arg(path.size());
        path += QStringLiteral("/Deep.msstyles");
        writeFile(config + "themes.ini", "[Themes]\r\ntheme0=" + path.toUtf8() + "\r\n");
        FakeMenu menu(new CControlSkins);
        menu.bar.menu()->aboutToShow();
        QVERIFY(menu.byId(800));
        QCOMPARE(menu.byId(800)->caption(), QStringLiteral("Deep"));
        QCOMPARE(menu.byId(800)->parameter(), path);
        QFile::remove(config + "themes.ini");
    }

    void favoritesFolder_data()
    {
        QTest::addColumn<bool>("root");
        QTest::addColumn<bool>("favoritesBar");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("root menu") << true << false
                                   << QStringList{"57054 &Bookmark this page...", "1501 Open All &Folder Items",
                                                  "|32778 alpha", "32778 Beta", "32777 apple", "32777 Zebra"};
        QTest::newRow("sub-folder menu") << false << false
                                         << QStringList{"1500 Add &Page Here...", "1501 Open All &Folder Items",
                                                        "|32778 alpha", "32778 Beta", "32777 apple", "32777 Zebra"};
        // On the favorites bar, the "Open All" entry and the group marker do not appear.
        QTest::newRow("favorites bar") << true << true
                                       << QStringList{"57054 &Bookmark this page...", "32778 alpha", "32778 Beta",
                                                      "32777 apple", "32777 Zebra"};
    }
    void favoritesFolder()
    {
        QFETCH(bool, root);
        QFETCH(bool, favoritesBar);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString fav = dir.path() + "/Favorites";
        writeFile(fav + "/Zebra.url", "[InternetShortcut]\r\nURL=http://zebra.example/\r\n");
        writeFile(fav + "/apple.URL", "[InternetShortcut]\r\nURL=http://apple.example/\r\n");
        writeFile(fav + "/notes.txt", "x");
        writeFile(fav + "/.hidden.url", "x");
        QDir().mkpath(fav + "/Beta");
        QDir().mkpath(fav + "/alpha");
        // The symbolic link points from inside alpha back to the Favorites folder. It must not
        // appear in alpha's listing.
        QFile::link(fav, fav + "/alpha/up");
        writeFile(fav + "/alpha/inner.url", "[InternetShortcut]\r\n");
        CommandBar bar(favoritesBar ? BarKind::ToolBar : BarKind::Popup, QStringLiteral("Favorites"),
                       favoritesBar ? IDR_FAVORITES_BAR : 0);
        auto* folder = new CControlFavoriteFolder(ID_FAVORITES_BAR_FOLDER, fav, root);
        bar.insertControl(folder);
        folder->Expand();
        // Expanding a second time must not duplicate any entry.
        folder->Expand();
        QStringList entries;
        for (Control* c : bar.controls()) {
            if (c->isVisible())
                entries << (c->beginGroup() ? QStringLiteral("|") : QString()) + QString::number(c->id()) + ' ' + c->caption();
        }
        QCOMPARE(entries, expected);
        Control* apple = nullptr;
        for (Control* c : bar.controls()) {
            if (c->caption() == "apple")
                apple = c;
        }
        QVERIFY(apple);
        QCOMPARE(apple->parameter(), fav + "/apple.URL");
        QCOMPARE(apple->tooltip(), QStringLiteral("http://apple.example/"));
        // The bookmark or add-page entry carries the folder path with a trailing slash.
        QCOMPARE(bar.findControl(root ? 57054 : 1500)->parameter(), fav + "/");
        // A sub-folder opens into a folder control of its own that is no root; links back up
        // are never listed.
        Control* alpha = bar.findControl(ID_FAVORITE_FOLDER);
        auto* inner = qobject_cast<CControlFavoriteFolder*>(alpha->popupBar()->controlAt(0));
        QVERIFY(inner);
        QVERIFY(!inner->m_bRoot);
        // Showing the sub-folder's menu is what lists its contents.
        alpha->popupBar()->menu()->aboutToShow();
        QStringList innerEntries;
        for (Control* c : alpha->popupBar()->controls()) {
            if (c->isVisible())
                innerEntries << QString::number(c->id()) + ' ' + c->caption();
        }
        QCOMPARE(innerEntries, (QStringList{"1500 Add &Page Here...", "1501 Open All &Folder Items", "32777 inner"}));
        // A shortcut without an address is listed with an empty one.
        QCOMPARE(alpha->popupBar()->findControl(ID_FAVORITE_LINK)->tooltip(), QString());
    }

    void favoritesFolderThatCannotBeListed()
    {
        CommandBar bar(BarKind::Popup, QStringLiteral("Favorites"));
        auto* folder = new CControlFavoriteFolder(32815, QStringLiteral("/nonexistent/folder"), true);
        bar.insertControl(folder);
        folder->Expand();
        // An unreadable folder yields two controls, and the second one is the bookmark entry.
        QCOMPARE(bar.controlCount(), 2);
        QCOMPARE(bar.controlAt(1)->id(), ID_FAVORITE_BOOKMARK);
    }

private:
    // Its address is the one handed to SetListControlHost in init, so resetting the value keeps
    // the host pointer valid.
    FakeHost m_host;
};

ORV_TEST_MAIN(TestListControls)
#include "tst_listcontrols.moc"
