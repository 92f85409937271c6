/*
 * Tests the tree control that lists a folder of favorites, checking the tree and the disk against
 * each other. Most tests build a Fixture in a temporary folder, point a CFileTreeCtrl at it
 * through prepare, then check how it lists files, reads folders only when expanded, finds and
 * selects paths, keeps history, and renames, deletes, creates and drops items. RecordingHost
 * records open requests in place of real tabs. TestTree lets a test set the keyboard modifiers
 * without a keyboard. CMessageBoxResponder queues answers for the confirmation boxes.
 */
#include "navigation/FileTreeCtrl.h"
#include "navigation/FileTreeProperties.h"

#include "TestEnvironment.h"
#include "platform/framework/MessageBox.h"

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>

namespace {

// The default content is one byte "x"; missing parent folders are created first.
void writeFile(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Writes a minimal Internet shortcut, a section header and a URL line ending in CRLF;
// findItemByText's address rows match against this URL.
void writeShortcut(const QString& path, const QString& url)
{
    writeFile(path, "[InternetShortcut]\r\nURL=" + url.toUtf8() + "\r\n");
}

// A label's text as the label lays it out for a person.
QString shownText(const QLabel* label)
{
    QTextDocument laidOut;
    // Follows QLabel's own choice: rich text if set so, or if AutoText and Qt::mightBeRichText
    // judges it markup, plain otherwise. A label that renders markup therefore gives back its text
    // without the tags, while one showing plain text gives back the raw string.
    if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
        laidOut.setHtml(label->text());
    else
        laidOut.setPlainText(label->text());
    return laidOut.toPlainText();
}

// Column-0 captions of the direct children in order. Nothing is expanded, so a folder not yet read
// gives an empty list.
QStringList labels(QTreeWidgetItem* parent)
{
    QStringList out;
    for (int i = 0; i < parent->childCount(); ++i)
        out << parent->child(i)->text(0);
    return out;
}

// Records tab opens as "reuse url" or "new url" and feed renders as "current path" or "new path",
// so each test compares one string list.
struct RecordingHost : CFileTreeHost
{
    QStringList opened; // "reuse url" or "new url"
    QStringList feeds;
    void OpenUrlInTab(bool reuse, const QString& url) override
    {
        opened << (reuse ? QStringLiteral("reuse ") : QStringLiteral("new ")) + url;
    }
    void RenderFeedFile(const QString& path, bool newTab) override
    {
        feeds << (newTab ? QStringLiteral("new ") : QStringLiteral("current ")) + path;
    }
    void UpdateFeed(const QString&) override {}
};

// A tree whose keyboard modifiers the test sets.
class TestTree : public CFileTreeCtrl
{
public:
    // Starts with no modifier; deleteEntries sets Shift so deleting skips the trash and asks for
    // confirmation instead.
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;

protected:
    Qt::KeyboardModifiers CurrentModifiers() const override { return modifiers; }
};

// The fixture folder:
//   Fav/News.url  Fav/Shout.URL  Fav/README  Fav/.hidden  Fav/Empty/  Fav/Sub/a.url  Fav/Sub/Deep/b.url
//   Fav/Sub/loop -> Fav  (a link back up)
struct Fixture
{
    // The QTemporaryDir removes the whole fixture when the Fixture goes out of scope; root is the
    // "Fav" folder one level inside it.
    QTemporaryDir dir;
    QString root;
    Fixture()
    {
        root = dir.path() + QStringLiteral("/Fav");
        writeShortcut(root + "/News.url", "http://news.example/");
        writeShortcut(root + "/Shout.URL", "http://shout.example/");
        writeFile(root + "/README");
        writeFile(root + "/.hidden");
        QDir().mkpath(root + "/Empty");
        writeShortcut(root + "/Sub/a.url", "http://a.example/page");
        writeShortcut(root + "/Sub/Deep/b.url", "http://b.example/");
        // The link makes Sub contain its own ancestor; fillsTheRootFolder checks that it is never
        // listed.
        QFile::link(root, root + "/Sub/loop");
    }
};

// The root is set before InitTree fills the tree. All four editing flags are turned on so the
// rename, delete, create-folder and drag tests are not refused by a flag.
void prepare(CFileTreeCtrl& tree, const QString& root)
{
    tree.SetRootFolder(root);
    tree.m_bAllowRename = tree.m_bAllowDelete = tree.m_bAllowCreateFolder = tree.m_bAllowDragDrop = true;
    tree.InitTree();
}

} // namespace

class TestFileTreeCtrl : public QObject
{
    Q_OBJECT

private slots:
    // clickAndEnterOpen and enterEndingARenameOpensNothing install a local RecordingHost as the
    // default; it is cleared here so no later test reaches the destroyed object.
    void cleanup()
    {
        CFileTreeCtrl::SetDefaultHost(nullptr);
    }

    void fillsTheRootFolder()
    {
        Fixture f;
        CFileTreeCtrl tree;
        // The root is passed with a trailing slash, but GetRootFolder returns it without one.
        prepare(tree, f.root + "/");
        QCOMPARE(tree.GetRootFolder(), f.root);
        // Folders first, names ignoring case; ".url" hidden only in that spelling; dotfiles out.
        QCOMPARE(labels(tree.invisibleRootItem()), (QStringList{"Empty", "Sub", "News", "README", "Shout.URL"}));
        // Index 2 is News, after the two folders. Its label hides the extension, but
        // m_sRelativePath keeps "News.url".
        QTreeWidgetItem* news = tree.topLevelItem(2);
        QCOMPARE(tree.ItemInfo(news)->m_bExtensionHidden, 1);
        QCOMPARE(tree.ItemInfo(news)->m_sRelativePath, QStringLiteral("News.url"));
        // Shout.URL at index 4 keeps its extension: only the lower-case ".url" spelling is hidden.
        QCOMPARE(tree.ItemInfo(tree.topLevelItem(4))->m_bExtensionHidden, 0);
        // README, with no extension at all, still counts as a file item.
        QVERIFY(tree.IsFileItem(tree.topLevelItem(3)));
        // Folders are inserted with children assumed and read only when expanded.
        QTreeWidgetItem* empty = tree.topLevelItem(0);
        QTreeWidgetItem* sub = tree.topLevelItem(1);
        QVERIFY(CFileTreeCtrl::HasChildrenFlag(empty));
        QCOMPARE(sub->childCount(), 0);
        empty->setExpanded(true);
        // Reading Empty finds nothing, so the assumed-children mark is cleared.
        QVERIFY(!CFileTreeCtrl::HasChildrenFlag(empty));
        sub->setExpanded(true);
        // The link back up to the root is never listed.
        QCOMPARE(labels(sub), (QStringList{"Deep", "a"}));
        // Collapsing discards the children; the next expansion reads the folder again.
        sub->setExpanded(false);
        QCOMPARE(sub->childCount(), 0);
        QVERIFY(CFileTreeCtrl::HasChildrenFlag(sub));
        // c.url is written while Sub is collapsed; it appears only because the next expansion
        // reads the disk again.
        writeShortcut(f.root + "/Sub/c.url", "http://c.example/");
        sub->setExpanded(true);
        QCOMPARE(labels(sub), (QStringList{"Deep", "a", "c"}));
    }

    // Folders are listed whatever the mask. "*.*" still matches README, which has no dot; "*.url"
    // matches Shout.URL regardless of case; with two masks News matches both and is listed a
    // second time, after the first mask's files.
    void fileMasks_data()
    {
        QTest::addColumn<QStringList>("masks");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("every name") << QStringList{"*.*"} << QStringList{"Empty", "Sub", "News", "README", "Shout.URL"};
        QTest::newRow("shortcuts ignoring case") << QStringList{"*.url"} << QStringList{"Empty", "Sub", "News", "Shout.URL"};
        QTest::newRow("two masks list twice") << QStringList{"*.url", "N*"}
                                              << QStringList{"Empty", "Sub", "News", "Shout.URL", "News"};
    }
    void fileMasks()
    {
        QFETCH(QStringList, masks);
        QFETCH(QStringList, expected);
        Fixture f;
        CFileTreeCtrl tree;
        tree.m_FileMasks = masks;
        prepare(tree, f.root);
        QCOMPARE(labels(tree.invisibleRootItem()), expected);
    }

    void hideFilesAndRootItem()
    {
        Fixture f;
        CFileTreeCtrl tree;
        // Only folders are listed, and SetShowRootItem adds a single expanded item for the root.
        // No InitTree call is made here, yet the tree is filled.
        tree.HideFiles();
        tree.SetRootFolder(f.root);
        tree.SetShowRootItem(true);
        QCOMPARE(tree.topLevelItemCount(), 1);
        QTreeWidgetItem* rootItem = tree.RootFolderItem();
        QVERIFY(rootItem);
        QVERIFY(rootItem->isExpanded());
        QCOMPARE(labels(rootItem), (QStringList{"Empty", "Sub"}));
        // The root folder is found as its node, but selecting it answers none.
        QCOMPARE(tree.FindItem(f.root), rootItem);
        QVERIFY(!tree.SelectPath(f.root));
        // Selecting Sub/Deep reads Sub on the way; after that FindItem finds Deep.
        QTreeWidgetItem* deep = tree.SelectPath(f.root + "/Sub/Deep");
        QVERIFY(deep);
        QCOMPARE(tree.FindItem(f.root + "/Sub/Deep"), deep);
    }

    // Rows: path below the root, whether FindItem finds it before any selection, and the label
    // selected afterwards (empty for none). "/sub/DEEP" selects Deep, so matching ignores case.
    // "-other/News.url" gives ".../Fav-other/News.url", which begins with the root's text but lies
    // outside it.
    void selectPathAndFindItem_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("findBefore");
        QTest::addColumn<QString>("selectedLabel");
        QTest::newRow("top-level file") << "/News.url" << true << "News";
        QTest::newRow("deep file") << "/Sub/Deep/b.url" << false << "b";
        QTest::newRow("other letter case") << "/sub/DEEP" << false << "Deep";
        QTest::newRow("trailing separator") << "/Sub/" << true << "Sub";
        QTest::newRow("missing component") << "/Sub/Nothing/b.url" << false << "";
        QTest::newRow("root itself") << "" << false << "";
        QTest::newRow("outside the root") << "-other/News.url" << false << "";
    }
    void selectPathAndFindItem()
    {
        QFETCH(QString, relative);
        QFETCH(bool, findBefore);
        QFETCH(QString, selectedLabel);
        Fixture f;
        CFileTreeCtrl tree;
        prepare(tree, f.root);
        const QString path = f.root + relative;
        // FindItem never expands: a path below a folder never expanded is not found.
        QCOMPARE(tree.FindItem(path) != nullptr, findBefore);
        // Top-level item 1 is Sub; FindItem did not read it.
        QCOMPARE(tree.topLevelItem(1)->childCount(), 0);
        QTreeWidgetItem* item = tree.SelectPath(path);
        QCOMPARE(item ? item->text(0) : QString(), selectedLabel);
        if (item) {
            QCOMPARE(tree.currentItem(), item);
            QCOMPARE(tree.FindItem(path), item);
            // Compared in lower case and without a trailing slash: "/sub/DEEP" selects Deep, but
            // the tree may report the path in the disk's spelling, ".../Sub/Deep".
            QCOMPARE(tree.GetSelectedPath().toLower(), QString(path).remove(QRegularExpression("/$")).toLower());
        } else {
            QCOMPARE(tree.GetSelectedPath(), QString());
        }
    }

    void historyKeepsPathsAcrossRefresh()
    {
        Fixture f;
        CFileTreeCtrl tree;
        prepare(tree, f.root);
        const QString a = f.root + "/Sub/a.url";
        const QString b = f.root + "/Sub/Deep/b.url";
        const QString news = f.root + "/News.url";
        QVERIFY(tree.SelectPath(a));
        QVERIFY(tree.SelectPath(b));
        QVERIFY(tree.SelectPath(news));
        // After selecting a, b, then news, the back list holds the two earlier paths, oldest
        // first; the current path is not in it.
        QCOMPARE(tree.BackHistory(), (QStringList{a, b}));
        // Every item is replaced by the refresh; the history still finds its entries.
        tree.Refresh();
        QCOMPARE(tree.GetSelectedPath(), news);
        QVERIFY(tree.Back());
        QCOMPARE(tree.GetSelectedPath(), b);
        // Going back moved news onto the forward list.
        QCOMPARE(tree.ForwardHistory(), QStringList{news});
        tree.Refresh();
        QVERIFY(tree.Forward());
        QCOMPARE(tree.GetSelectedPath(), news);
        QVERIFY(tree.Back());
        QCOMPARE(tree.GetSelectedPath(), b);
        // A new selection keeps the forward list.
        QVERIFY(tree.SelectPath(f.root + "/Empty"));
        QCOMPARE(tree.ForwardHistory(), QStringList{news});
        // An entry whose file went away is dropped, the next one is taken.
        QVERIFY(QFile::remove(b));
        // b no longer exists, so Back passes over it and lands on a; nothing older remains, so the
        // next Back fails.
        QVERIFY(tree.Back());
        QCOMPARE(tree.GetSelectedPath(), a);
        QVERIFY(!tree.Back());
    }

    void historyLimit()
    {
        Fixture f;
        for (int i = 0; i < 26; ++i)
            QDir().mkpath(f.root + QStringLiteral("/Empty/F%1").arg(i, 2, 10, QLatin1Char('0')));
        CFileTreeCtrl tree;
        prepare(tree, f.root);
        QVERIFY(tree.SelectPath(f.root + "/Empty/F00"));
        for (int i = 1; i <= 25; ++i)
            QVERIFY(tree.SelectPath(f.root + QStringLiteral("/Empty/F%1").arg(i, 2, 10, QLatin1Char('0'))));
        // F00 to F24 were left behind by 25 selections; the default limit keeps 21, so F00 to F03
        // are dropped and the newest, F24, is last.
        QCOMPARE(tree.BackHistory().size(), 21);
        QCOMPARE(tree.BackHistory().last(), f.root + "/Empty/F24");
        tree.SetMaxHistory(5);
        // After the limit is lowered to 5, five entries remain and the first is still F04.
        QCOMPARE(tree.BackHistory().size(), 5);
        QCOMPARE(tree.BackHistory().first(), f.root + "/Empty/F04");
    }

    void vanishedSelectionIsRemoved()
    {
        Fixture f;
        CFileTreeCtrl tree;
        prepare(tree, f.root);
        QVERIFY(tree.SelectPath(f.root + "/Sub/Deep"));
        QTreeWidgetItem* sub = tree.FindItem(f.root + "/Sub");
        // The file is removed without the tree knowing. Making its stale item current sets off a
        // check that removes the item; QTRY_VERIFY waits because this can happen after
        // setCurrentItem returns.
        QVERIFY(QFile::remove(f.root + "/Sub/a.url"));
        tree.setCurrentItem(tree.FindItem(f.root + "/Sub/a.url"));
        QTRY_VERIFY(!tree.FindItem(f.root + "/Sub/a.url"));
        // The parent keeps its mark while it still has children.
        QCOMPARE(labels(sub), QStringList{"Deep"});
        QVERIFY(CFileTreeCtrl::HasChildrenFlag(sub));
    }

    // Rows: start item (empty means the first top-level item), text, whether shortcut addresses
    // are matched instead of names, and the label found. "NEWS.URL" as an address finds nothing,
    // since it is a file name. From News.url "DEEP" is not found, and from README "NEWS" is not
    // found: the search never returns to items before its start.
    void findItemByText_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("byAddress");
        QTest::addColumn<QString>("found");
        QTest::newRow("by name from the top") << "" << "DEE" << false << "Deep";
        QTest::newRow("by address") << "" << "A.EXAMPLE/PAGE" << true << "a";
        QTest::newRow("file name is no address") << "" << "NEWS.URL" << true << "";
        QTest::newRow("name of a shortcut") << "" << "SHOUT" << false << "Shout.URL";
        QTest::newRow("never goes up") << "/News.url" << "DEEP" << false << "";
        QTest::newRow("from a later sibling") << "/README" << "NEWS" << false << "";
    }
    void findItemByText()
    {
        QFETCH(QString, start);
        QFETCH(QString, text);
        QFETCH(bool, byAddress);
        QFETCH(QString, found);
        Fixture f;
        CFileTreeCtrl tree;
        prepare(tree, f.root);
        // Expanding everything reads every folder, so the items deep in the fixture exist before
        // searching.
        tree.ExpandAll();
        tree.CollapseAll();
        // Collapsing all keeps what expanding all filled in.
        QVERIFY(tree.FindItem(f.root + "/Sub/Deep/b.url"));
        QTreeWidgetItem* from = start.isEmpty() ? tree.topLevelItem(0) : tree.FindItem(f.root + start);
        QVERIFY(from);
        QTreeWidgetItem* item = tree.FindItemByText(from, text, byAddress);
        QCOMPARE(item ? item->text(0) : QString(), found);
    }

    void clickAndEnterOpen()
    {
        Fixture f;
        RecordingHost host;
        CFileTreeCtrl::SetDefaultHost(&host);
        CFileTreeCtrl tree;
        prepare(tree, f.root);
        tree.resize(300, 300);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QTreeWidgetItem* sub = tree.topLevelItem(1);
        // Each click is aimed at the centre of the item's row rectangle in the viewport.
        const QPoint subPoint = tree.visualItemRect(sub).center();
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, subPoint);
        // A left click on a folder toggles its expansion; the second click collapses it again.
        QVERIFY(sub->isExpanded());
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, subPoint);
        QVERIFY(!sub->isExpanded());
        QTreeWidgetItem* news = tree.FindItem(f.root + "/News.url");
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(news).center());
        // A click on a favorite opens its address in the current tab, recorded as "reuse".
        QCOMPARE(host.opened, QStringList{"reuse http://news.example/"});
        QTest::keyClick(&tree, Qt::Key_Return);
        // Return on the current item, News after the click, opens it a second time.
        QCOMPARE(host.opened.size(), 2);
        // "Shout.URL" is not a favorite in this spelling: the click opens nothing.
        QTreeWidgetItem* shout = tree.FindItem(f.root + "/Shout.URL");
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(shout).center());
        QCOMPARE(host.opened.size(), 2);
        tree.setCurrentItem(news);
        tree.ExecuteCommand(CFileTreeCtrl::ID_TREE_OPEN_NEW_TAB);
        // The command opens the same address with reuse off, recorded as "new".
        QCOMPARE(host.opened.last(), QStringLiteral("new http://news.example/"));
    }

    // The Enter that ends a label edit belongs to the edit: the favorite is renamed, not opened.
    void enterEndingARenameOpensNothing()
    {
        Fixture f;
        RecordingHost host;
        CFileTreeCtrl::SetDefaultHost(&host);
        CFileTreeCtrl tree;
        prepare(tree, f.root);
        tree.resize(300, 300);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        tree.setCurrentItem(tree.FindItem(f.root + "/News.url"));
        tree.setFocus();
        // F2 starts an inline edit, whose QLineEdit is a child of the viewport.
        QTest::keyClick(&tree, Qt::Key_F2);
        auto* editor = tree.viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("Daily"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The rename reaches the disk after the key event, hence the waiting QTRY_VERIFY; the
        // ".url" extension is kept.
        QTRY_VERIFY(QFileInfo::exists(f.root + "/Daily.url"));
        QVERIFY(!QFileInfo::exists(f.root + "/News.url"));
        QCOMPARE(host.opened, QStringList());
    }

    // Each row lists exactly the command IDs expected enabled; 504 and 512 are enabled even with
    // nothing selected. Against the plain favorite row, turning edits off drops 501 and 503,
    // turning opening off drops 730, 729 and 502, a folder lacks 730, 729 and 1008, and a favorite
    // inside a folder adds 505.
    void commandStates_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QList<int>>("enabled");
        const QList<int> always{504, 512};
        QTest::newRow("nothing selected") << "" << true << true << always;
        QTest::newRow("favorite") << "/News.url" << true << true << QList<int>{730, 729, 501, 503, 500, 504, 1008, 502, 512};
        QTest::newRow("favorite, edits off") << "/News.url" << false << true << QList<int>{730, 729, 500, 504, 1008, 502, 512};
        // Organize Favorites: no open entry that would do nothing.
        QTest::newRow("favorite, opening off") << "/News.url" << true << false << QList<int>{501, 503, 500, 504, 1008, 512};
        QTest::newRow("folder") << "/Sub" << true << true << QList<int>{501, 503, 500, 504, 502, 512};
        QTest::newRow("child of a folder") << "/Sub/a.url" << true << true
                                           << QList<int>{730, 729, 501, 503, 500, 504, 1008, 502, 505, 512};
    }
    void commandStates()
    {
        QFETCH(QString, selected);
        QFETCH(bool, editable);
        QFETCH(bool, opens);
        QFETCH(QList<int>, enabled);
        Fixture f;
        CFileTreeCtrl tree;
        prepare(tree, f.root);
        tree.m_bAllowRename = tree.m_bAllowDelete = editable;
        tree.m_bAllowOpen = opens;
        if (!selected.isEmpty())
            QVERIFY(tree.SelectPath(f.root + selected));
        // Each of the twelve IDs must match its row; QVERIFY2 prints the failing ID.
        for (int id : {730, 729, 501, 503, 500, 504, 1008, 502, 505, 506, 507, 512})
            QVERIFY2(tree.IsCommandEnabled(id) == enabled.contains(id), qPrintable(QString::number(id)));
        std::unique_ptr<QMenu> menu(tree.BuildContextMenu());
        QVERIFY(menu);
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        // The same seven entries are expected in every row; only IsCommandEnabled differs between
        // rows.
        QCOMPARE(texts, (QStringList{"Open in Current Tab", "Open in New Tab", "-", "&Rename", "&Delete", "&Properties",
                                     "&Create Folder"}));
        tree.m_bContextMenu = false;
        QVERIFY(!tree.BuildContextMenu());
    }

    // Rows: item, text typed, queued box answer (0 for none), label afterwards, and a path that
    // must exist. "a/b\\c" becomes "a_b_c.url". ".." is refused with a box and the label goes back
    // to News. "Shout" collides with the added Shout.url: IDNO keeps News. "Shout.URL" typed on
    // README with IDYES replaces the existing file.
    void rename_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("onDisk");
        QTest::newRow("favorite keeps its extension") << "/News.url" << "Daily" << 0 << "Daily" << "/Daily.url";
        QTest::newRow("separators made safe") << "/News.url" << "a/b\\c" << 0 << "a_b_c" << "/a_b_c.url";
        QTest::newRow("folder") << "/Sub" << "Other" << 0 << "Other" << "/Other/a.url";
        QTest::newRow("plain file") << "/README" << "READ.txt" << 0 << "READ.txt" << "/READ.txt";
        QTest::newRow("dot dot refused") << "/News.url" << ".." << 0 << "News" << "/News.url";
        QTest::newRow("existing name, keep") << "/News.url" << "Shout" << IDNO << "News" << "/News.url";
        QTest::newRow("existing name, replace") << "/README" << "Shout.URL" << IDYES << "Shout.URL" << "/Shout.URL";
    }
    void rename()
    {
        QFETCH(QString, item);
        QFETCH(QString, typed);
        QFETCH(int, answer);
        QFETCH(QString, label);
        QFETCH(QString, onDisk);
        Fixture f;
        // Lower-case Shout.url is added beside Shout.URL, so renaming News.url to "Shout" meets an
        // existing file.
        writeShortcut(f.root + "/Shout.url", "http://shout2.example/");
        CMessageBoxResponder boxes;
        if (answer)
            boxes.queueAnswer(answer);
        CFileTreeCtrl tree;
        prepare(tree, f.root);
        QTreeWidgetItem* entry = tree.FindItem(f.root + item);
        QVERIFY(entry);
        QVERIFY(tree.RenameItem(entry));
        tree.OnEndLabelEdit(entry, typed);
        QCOMPARE(entry->text(0), label);
        QVERIFY(QFileInfo::exists(f.root + onDisk));
        // A box appears exactly when an answer was queued for a name collision, or when ".." was
        // typed.
        QCOMPARE(boxes.count(), answer || typed == ".." ? 1 : 0);
        // Checked only where label and relative path differ: News renamed "Daily" has relative
        // path "Daily.url", so m_sFQPath must be root + "/Daily.url"; README renamed "READ.txt"
        // matches and is skipped.
        if (label != tree.ItemInfo(entry)->m_sRelativePath)
            QCOMPARE(tree.ItemInfo(entry)->m_sFQPath, f.root + onDisk);
        // Once the edit ends, the item is no longer editable.
        QVERIFY(!(entry->flags() & Qt::ItemIsEditable));
    }

    void createFolderTwice()
    {
        Fixture f;
        CFileTreeCtrl tree;
        prepare(tree, f.root);
        tree.show();
        QTreeWidgetItem* first = tree.CreateNewFolder(nullptr);
        QVERIFY(first);
        // The first folder is named "New Folder", becomes current and gets an inline QLineEdit;
        // the second finds that name taken and becomes "New Folder (2)" on disk.
        QCOMPARE(first->text(0), QStringLiteral("New Folder"));
        QCOMPARE(tree.currentItem(), first);
        QVERIFY(qobject_cast<QLineEdit*>(tree.indexWidget(tree.indexFromItem(first))));
        QTreeWidgetItem* second = tree.CreateNewFolder(nullptr);
        QVERIFY(second);
        QCOMPARE(second->text(0), QStringLiteral("New Folder (2)"));
        QVERIFY(QFileInfo(f.root + "/New Folder (2)").isDir());
        // Inside a folder never expanded: created once, not read back a second time.
        QTreeWidgetItem* deep = tree.SelectPath(f.root + "/Sub/Deep");
        deep->setExpanded(false);
        QTreeWidgetItem* inner = tree.CreateNewFolder(deep);
        QVERIFY(inner);
        // New Folder is listed before b, folders first, and only once.
        QCOMPARE(labels(deep), (QStringList{"New Folder", "b"}));
        tree.m_bAllowCreateFolder = false;
        // With folder creation turned off, no folder is made and null is returned.
        QVERIFY(!tree.CreateNewFolder(nullptr));
    }

    // Rows: Shift held, queued answer, whether README is gone, and whether it is in the trash.
    // Without Shift no box is answered and the file goes to the trash; with Shift the answer alone
    // decides, and nothing reaches the trash.
    void deleteEntries_data()
    {
        QTest::addColumn<bool>("shift");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("gone");
        QTest::addColumn<bool>("inTrash");
        QTest::newRow("to the trash") << false << 0 << true << true;
        QTest::newRow("shift, confirmed") << true << IDYES << true << false;
        QTest::newRow("shift, refused") << true << IDNO << false << false;
    }
    void deleteEntries()
    {
        QFETCH(bool, shift);
        QFETCH(int, answer);
        QFETCH(bool, gone);
        QFETCH(bool, inTrash);
        Fixture f;
        CMessageBoxResponder boxes;
        if (answer)
            boxes.queueAnswer(answer);
        TestTree tree;
        tree.modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
        prepare(tree, f.root);
        QTreeWidgetItem* readme = tree.FindItem(f.root + "/README");
        tree.setCurrentItem(readme);
        QCOMPARE(tree.DeleteItemOnDisk(readme), gone);
        QCOMPARE(QFileInfo::exists(f.root + "/README"), !gone);
        // The trash's files folder under the test environment's data home; it is emptied at the
        // end so later rows and tests start clean.
        const QString trash = orvtest::TestEnvironment::instance()->dataHome() + "/Trash/files";
        QCOMPARE(!QDir(trash).entryList({"README*"}, QDir::Files).isEmpty(), inTrash);
        if (gone) {
            // The previous sibling takes the selection.
            QCOMPARE(tree.GetSelectedPath(), f.root + "/News.url");
            QVERIFY(!tree.FindItem(f.root + "/README"));
        }
        QDir(trash).removeRecursively();
    }

    // Deleting the only file in Deep moves the selection to Deep and clears its children mark,
    // unlike vanishedSelectionIsRemoved, where Sub still has Deep.
    void deleteLastChildClearsParentMark()
    {
        Fixture f;
        TestTree tree;
        tree.modifiers = Qt::ShiftModifier;
        CMessageBoxResponder boxes;
        boxes.queueAnswer(IDYES);
        prepare(tree, f.root);
        QTreeWidgetItem* b = tree.SelectPath(f.root + "/Sub/Deep/b.url");
        QTreeWidgetItem* deep = b->parent();
        QVERIFY(tree.DeleteItemOnDisk(b));
        QCOMPARE(tree.currentItem(), deep);
        QVERIFY(!CFileTreeCtrl::HasChildrenFlag(deep));
    }

    // Where the cursor says a drop goes, which is where it goes: a folder, the folder that holds
    // the favorite under the cursor, the root folder over the empty space; refused where it
    // would stay where it is or go into itself.
    void dropPlace_data()
    {
        // Rows: dragged path, path under the cursor (empty for blank space), whether the drop is
        // allowed, and the target folder (empty for the root). News.url over Sub/a.url lands in
        // Sub; Sub/a.url over News.url lands in the root; News.url over Shout.URL is refused
        // because both are already in the root.
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("over");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("folder");
        QTest::newRow("folder onto folder") << "/Sub" << "/Empty" << true << "/Empty";
        QTest::newRow("file onto folder") << "/News.url" << "/Sub/Deep" << true << "/Sub/Deep";
        QTest::newRow("onto a favorite: into its folder") << "/News.url" << "/Sub/a.url" << true << "/Sub";
        QTest::newRow("onto a favorite in the root") << "/Sub/a.url" << "/News.url" << true << "";
        QTest::newRow("onto a favorite beside it") << "/News.url" << "/Shout.URL" << false << "";
        QTest::newRow("folder onto a favorite beside it") << "/Sub" << "/News.url" << false << "";
        QTest::newRow("onto itself") << "/Sub" << "/Sub" << false << "";
        QTest::newRow("onto its own parent") << "/Sub/a.url" << "/Sub" << false << "";
        QTest::newRow("onto its descendant") << "/Sub" << "/Sub/Deep" << false << "";
        QTest::newRow("onto a favorite inside itself") << "/Sub" << "/Sub/Deep/b.url" << false << "";
        QTest::newRow("empty space: the root") << "/Sub/a.url" << "" << true << "";
        QTest::newRow("empty space, from the root") << "/Sub" << "" << false << "";
    }
    void dropPlace()
    {
        QFETCH(QString, dragged);
        QFETCH(QString, over);
        QFETCH(bool, accepted);
        QFETCH(QString, folder);
        Fixture f;
        CFileTreeCtrl tree;
        prepare(tree, f.root);
        tree.ExpandAll();
        QTreeWidgetItem* source = tree.FindItem(f.root + dragged);
        QVERIFY(tree.BeginDrag(source, QPoint()));
        QTreeWidgetItem* target = over.isEmpty() ? nullptr : tree.FindItem(f.root + over);
        QVERIFY(over.isEmpty() || target);
        // DropPlaceFor works out the placement without moving the cursor; a folder of null means
        // the root.
        const CFileTreeCtrl::DropPlace place = tree.DropPlaceFor(target);
        QCOMPARE(place.allowed, accepted);
        if (accepted)
            QCOMPARE(place.folder, folder.isEmpty() ? nullptr : tree.FindItem(f.root + folder));
        tree.EndDrag(true, false);
        QVERIFY(!tree.IsDragging());
    }

    // Rows: dragged path, the item it is dropped on, copy or move, and paths that must exist or be
    // absent afterwards. Dropped on README, a file in the root, a.url moves to the root. Sub
    // dropped into Sub/Deep is refused, so no /Sub/Sub appears.
    void drop_data()
    {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("onto");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QStringList>("exist");
        QTest::addColumn<QStringList>("missing");
        QTest::newRow("move into a folder") << "/News.url" << "/Sub" << false << QStringList{"/Sub/News.url"}
                                            << QStringList{"/News.url"};
        QTest::newRow("copy into a folder") << "/News.url" << "/Sub" << true
                                            << QStringList{"/Sub/News.url", "/News.url"} << QStringList{};
        QTest::newRow("onto a file in the root") << "/Sub/a.url" << "/README" << false << QStringList{"/a.url"}
                                                 << QStringList{"/Sub/a.url"};
        QTest::newRow("onto a favorite: into its folder") << "/News.url" << "/Sub/a.url" << false
                                                          << QStringList{"/Sub/News.url", "/Sub/a.url"}
                                                          << QStringList{"/News.url"};
        QTest::newRow("onto a favorite beside it stays") << "/News.url" << "/Shout.URL" << false
                                                         << QStringList{"/News.url", "/Shout.URL"}
                                                         << QStringList{"/Sub/News.url"};
        QTest::newRow("folder moved with contents") << "/Sub/Deep" << "/Empty" << false
                                                    << QStringList{"/Empty/Deep/b.url"} << QStringList{"/Sub/Deep"};
        QTest::newRow("into its own descendant is refused") << "/Sub" << "/Sub/Deep" << false
                                                            << QStringList{"/Sub/Deep/b.url"} << QStringList{"/Sub/Sub"};
    }
    void drop()
    {
        QFETCH(QString, dragged);
        QFETCH(QString, onto);
        QFETCH(bool, copy);
        QFETCH(QStringList, exist);
        QFETCH(QStringList, missing);
        Fixture f;
        CMessageBoxResponder boxes;
        CFileTreeCtrl tree;
        prepare(tree, f.root);
        tree.ExpandAll();
        tree.resize(300, 600);
        QTreeWidgetItem* source = tree.FindItem(f.root + dragged);
        QTreeWidgetItem* target = tree.FindItem(f.root + onto);
        QVERIFY(source && target);
        QVERIFY(tree.BeginDrag(source, QPoint()));
        // Moving to the centre of the target's row makes it the drop target; the test checks this
        // before ending the drag.
        tree.DragMoveTo(tree.visualItemRect(target).center());
        QCOMPARE(tree.DropTarget(), target);
        tree.EndDrag(false, copy);
        for (const QString& path : exist)
            QVERIFY2(QFileInfo::exists(f.root + path), qPrintable(path));
        for (const QString& path : missing)
            QVERIFY2(!QFileInfo::exists(f.root + path), qPrintable(path));
        // No box is shown in any row, the refused drop included.
        QCOMPARE(boxes.count(), 0);
        // The tree shows the result where it is filled.
        if (!copy && missing.size() && onto != "/Sub/Deep")
            QVERIFY(!tree.FindItem(f.root + missing.first()));
    }

    void dropOverExistingAsks()
    {
        Fixture f;
        // Sub already holds a News.url with another address. The IDNO answer to the one box leaves
        // the dragged file in place and the existing one unchanged.
        writeShortcut(f.root + "/Sub/News.url", "http://old.example/");
        CMessageBoxResponder boxes;
        boxes.queueAnswer(IDNO);
        CFileTreeCtrl tree;
        prepare(tree, f.root);
        tree.ExpandAll();
        QVERIFY(tree.BeginDrag(tree.FindItem(f.root + "/News.url"), QPoint()));
        tree.resize(300, 600);
        tree.DragMoveTo(tree.visualItemRect(tree.FindItem(f.root + "/Sub")).center());
        tree.EndDrag(false, false);
        QCOMPARE(boxes.count(), 1);
        QVERIFY(QFileInfo::exists(f.root + "/News.url"));
        QFile kept(f.root + "/Sub/News.url");
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QVERIFY(kept.readAll().contains("old.example"));
    }

    void autoExpandOnFourthTick()
    {
        Fixture f;
        CFileTreeCtrl tree;
        prepare(tree, f.root);
        tree.resize(300, 600);
        QTreeWidgetItem* news = tree.FindItem(f.root + "/News.url");
        QTreeWidgetItem* sub = tree.FindItem(f.root + "/Sub");
        QVERIFY(tree.BeginDrag(news, QPoint()));
        // The first move goes to Sub's x at y 200, away from Sub; the second goes back to the
        // centre of Sub's row.
        tree.DragMoveTo(tree.visualItemRect(sub).center() + QPoint(0, 200 - tree.visualItemRect(sub).center().y()));
        tree.DragMoveTo(QPoint(tree.visualItemRect(sub).center().x(), tree.visualItemRect(sub).center().y()));
        QCOMPARE(tree.DropTarget(), sub);
        // Hovering mid-list: no scrolling, only the expansion count.
        for (int tick = 1; tick <= 3; ++tick) {
            tree.OnDragTimer();
            QVERIFY2(!sub->isExpanded(), qPrintable(QString::number(tick)));
            QCOMPARE(tree.AutoExpandCount(), tick);
        }
        // The fourth tick expands Sub and resets the count to 0.
        tree.OnDragTimer();
        QVERIFY(sub->isExpanded());
        QCOMPARE(tree.AutoExpandCount(), 0);
        tree.EndDrag(true, false);
    }

    void folderWatchRefreshes()
    {
        Fixture f;
        CFileTreeCtrl tree;
        tree.SetRootFolder(f.root);
        // Auto refresh is turned on before InitTree. Selecting a folder then watches that folder,
        // reported with a trailing slash.
        tree.SetAutoRefresh(true, false);
        tree.InitTree();
        QVERIFY(tree.SelectPath(f.root + "/Sub"));
        QTRY_VERIFY(tree.IsMonitoring());
        QCOMPARE(tree.WatchedFolder(), f.root + "/Sub/");
        QSignalSpy refreshed(&tree, &CFileTreeCtrl::refreshed);
        writeShortcut(f.root + "/Sub/new.url", "http://new.example/");
        // A new file in the watched folder must cause a refresh within kSlowWorkMs.
        QVERIFY(refreshed.wait(orvtest::kSlowWorkMs));
        // The rebuilt tree shows the new file and keeps the selection and the watch.
        QCOMPARE(tree.GetSelectedPath(), f.root + "/Sub");
        QVERIFY(tree.FindItem(f.root + "/Sub/new.url"));
        QVERIFY(tree.IsMonitoring());
        // A file is no folder to watch; without auto refresh nothing is watched.
        QVERIFY(tree.SelectPath(f.root + "/Sub/a.url"));
        QVERIFY(!tree.IsMonitoring());
        tree.SetAutoRefresh(false, false);
        QVERIFY(tree.SelectPath(f.root + "/Sub/Deep"));
        QVERIFY(!tree.IsMonitoring());
    }

    void folderWatchOfHiddenFiles()
    {
        // With files hidden only folder changes count.
        Fixture f;
        CFileTreeCtrl tree;
        tree.HideFiles();
        tree.SetRootFolder(f.root);
        tree.SetAutoRefresh(true, false);
        tree.InitTree();
        QVERIFY(tree.SelectPath(f.root + "/Sub"));
        QSignalSpy refreshed(&tree, &CFileTreeCtrl::refreshed);
        // A plain file and then a new folder are created; after the refresh the new folder is in
        // the tree.
        writeFile(f.root + "/Sub/ignored.txt");
        QDir().mkpath(f.root + "/Sub/NewFolder");
        QVERIFY(refreshed.wait(orvtest::kSlowWorkMs));
        QVERIFY(tree.FindItem(f.root + "/Sub/NewFolder"));
    }

    void feedMode()
    {
        Fixture f;
        // A feed file added inside Sub.
        writeFile(f.root + "/Sub/feed.xml");
        RecordingHost host;
        CFileTreeCtrl tree;
        // The host is set on this tree alone, not as the default, so cleanup has nothing to clear.
        tree.SetHost(&host);
        tree.SetFeedMode();
        prepare(tree, f.root);
        QTreeWidgetItem* feed = tree.SelectPath(f.root + "/Sub/feed.xml");
        QVERIFY(feed);
        // The feed and its folder get different normal images, 2 and 0.
        QCOMPARE(tree.GetItemNormalImage(feed), 2);
        QCOMPARE(tree.GetItemNormalImage(feed->parent()), 0);
        QVERIFY(tree.IsCommandEnabled(CFileTreeCtrl::ID_FEED_UPDATE));
        QVERIFY(tree.OpenItem(feed));
        tree.ExecuteCommand(CFileTreeCtrl::ID_TREE_OPEN_NEW_TAB);
        // Both opens go through RenderFeedFile, first in the current tab and then in a new one;
        // OpenUrlInTab is never called.
        QCOMPARE(host.feeds, (QStringList{"current " + f.root + "/Sub/feed.xml", "new " + f.root + "/Sub/feed.xml"}));
        // Opening a folder in feed mode returns false.
        QVERIFY(!tree.OpenItem(feed->parent()));
        std::unique_ptr<QMenu> menu(tree.BuildContextMenu());
        QCOMPARE(menu->actions().last()->text(), QStringLiteral("Update"));
    }

    // A shortcut's name and address come from the disk and from a page: the Properties dialog
    // shows them as they stand, never as markup.
    void propertiesShowNamesAsText()
    {
        QTemporaryDir root;
        const QString name = QStringLiteral("<font size=6 color=red>Expired<img src=x>.url");
        const QString address = QStringLiteral("<b>http://n.test/</b><img src=\"file:///etc/hostname\">");
        writeShortcut(root.path() + QLatin1Char('/') + name, address);
        // Had a label rendered this markup, shownText would lose the font and img tags, and the
        // comparison with the raw string would fail.
        CFileProperties dialog(root.path() + QLatin1Char('/') + name);
        QVERIFY(dialog.OnInitDialog());
        const auto* shownName = qobject_cast<QLabel*>(dialog.GetDlgItem(CFileProperties::IDC_NAME));
        const auto* shownAddress = qobject_cast<QLabel*>(dialog.GetDlgItem(CFileProperties::IDC_ADDRESS));
        QVERIFY(shownName && shownAddress);
        QCOMPARE(shownText(shownName), name);
        QCOMPARE(shownText(shownAddress), address);
    }

    void shellNamespaceWithoutRoot()
    {
        CFileTreeCtrl tree;
        // Without a root folder, InitTree builds one desktop item as the only top-level entry.
        tree.InitTree();
        // The desktop heads the tree; home and the computer lie under it.
        QCOMPARE(tree.topLevelItemCount(), 1);
        QTreeWidgetItem* home = tree.SelectPath(QDir::homePath());
        QVERIFY(home);
        QCOMPARE(tree.ItemInfo(home)->m_NodeType, NODE_PROFILE);
        const QString inner = orvtest::TestEnvironment::instance()->dataHome();
        // Created first because SelectPath does not select a path that is missing on disk, as the
        // "missing component" row shows.
        QDir().mkpath(inner);
        QTreeWidgetItem* data = tree.SelectPath(inner);
        QVERIFY(data);
        QCOMPARE(tree.GetSelectedPath(), inner);
        QTreeWidgetItem* etc = tree.SelectPath(QStringLiteral("/etc"));
        QVERIFY(etc);
        // /etc sits under a drive node, which sits under the computer node.
        QCOMPARE(tree.ItemInfo(etc->parent())->m_NodeType, NODE_DRIVE);
        QCOMPARE(tree.ItemInfo(etc->parent()->parent())->m_NodeType, NODE_COMPUTER);
    }
};

ORV_TEST_MAIN(TestFileTreeCtrl)
#include "tst_filetreectrl.moc"
