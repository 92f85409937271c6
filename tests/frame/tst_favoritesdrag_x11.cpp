// Favorites dragged in the Favorites pane with the mouse on a real X display: the cursor and the
// highlight say where a drop goes, the drop goes there or nowhere, and the favorites bar follows
// the folder as the pane does.

#include "MainFrameFixture.h"
#include "TestEnvironment.h"
#include "VirtualDisplay.h"
#include "XdoInput.h"

#include "frame/MainFrame.h"
#include "frame/MainFrameIds.h"
#include "navigation/FavoriteControls.h"
#include "navigation/FavoritesPane.h"
#include "navigation/FileTreeCtrl.h"

#include "platform/os/KnownFolders.h"
#include "platform/toolkit/DockingPaneManager.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

void writeShortcut(const QString& path, const QByteArray& url)
{
    // Makes the parent folders first, so "Work/Mail.url" can be written into a Work folder that
    // does not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[InternetShortcut]\r\nURL=" + url + "\r\n");
}

// The links the favorites bar shows.
QStringList barLinks(const orv::toolkit::CommandBar* bar)
{
    // Only visible controls with the link id count, so folders and hidden controls are left out;
    // captions are taken in the order bar->controls() returns them.
    QStringList links;
    for (const orv::toolkit::Control* control : bar->controls()) {
        if (control->isVisible() && control->id() == ID_FAVORITE_LINK)
            links << control->caption();
    }
    return links;
}

} // namespace

class TestFavoritesDrag : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ORV_REQUIRE_XDOTOOL();
        mainframe_test::appWithTabs();
    }

    void init()
    {
        // Each row starts from the same tree, News.url in the root and Mail.url and Notes.url in
        // Work, whatever the row before moved.
        const QString root = orv::os::favoritesFolder();
        QDir(root).removeRecursively();
        writeShortcut(root + "News.url", "http://news.example/");
        writeShortcut(root + "Work/Mail.url", "http://mail.example/");
        writeShortcut(root + "Work/Notes.url", "http://notes.example/");
    }

    void dragInThePane_data()
    {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("onto");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("shownFolder");
        QTest::addColumn<QString>("arrives");
        QTest::newRow("onto a folder") << "News.url" << "Work" << true << "Work" << "Work/News.url";
        QTest::newRow("onto a favorite in another folder: into that folder")
            << "News.url" << "Work/Mail.url" << true << "Work" << "Work/News.url";
        QTest::newRow("onto a favorite beside it: refused") << "Work/Mail.url" << "Work/Notes.url" << false << ""
                                                            << "Work/Mail.url";
        // The root folder has no tree item, so here HighlightedDropFolder is expected to be null
        // while the drop is still allowed.
        QTest::newRow("onto a favorite in the root: into the root")
            << "Work/Mail.url" << "News.url" << true << "" << "Mail.url";
    }
    void dragInThePane()
    {
        QFETCH(QString, dragged);
        QFETCH(QString, onto);
        QFETCH(bool, allowed);
        QFETCH(QString, shownFolder);
        QFETCH(QString, arrives);
        const QString root = orv::os::favoritesFolder();
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        auto* bar = qobject_cast<CFavoritesToolBar*>(run.frame->m_pFavoritesBar);
        QVERIFY(bar);
        bar->setVisible(true);
        // Work is a folder and not a link, so at the start the bar shows "News" alone.
        QTRY_COMPARE(barLinks(bar), QStringList{"News"});
        run.frame->GetDockingPaneManager()->showPane(IDR_PANE_FAVORITES);
        QTRY_VERIFY(run.frame->findChild<CFavoritesView*>());
        CFileTreeCtrl* tree = run.frame->findChild<CFavoritesView*>()->Tree();
        QVERIFY(tree);
        QTRY_VERIFY(tree->isVisible() && tree->FindItem(root + "Work"));
        // Work is expanded so that its favorites get tree items and on-screen rectangles to drag
        // from and onto.
        tree->FindItem(root + "Work")->setExpanded(true);
        QTRY_VERIFY(tree->FindItem(root + "Work/Notes.url"));
        QTreeWidgetItem* source = tree->FindItem(root + dragged);
        QTreeWidgetItem* target = tree->FindItem(root + onto);
        QVERIFY(source && target);
        // Converted to screen coordinates, because the xdo steps move the real pointer on the
        // display.
        const QPoint from = tree->viewport()->mapToGlobal(tree->visualItemRect(source).center());
        const QPoint to = tree->viewport()->mapToGlobal(tree->visualItemRect(target).center());

        // Pressed, moved over the target and held there: what the cursor says.
        QStringList steps = orvtest::dragSteps(from, to);
        // The last two steps are the release. If dragSteps returns 10 steps, steps 9 and 10 are
        // held back and the first 8 press the button and move onto the target, so the cursor can
        // be checked mid-drag.
        const QStringList release = steps.mid(steps.size() - 2);
        steps.resize(steps.size() - 2);
        QVERIFY(orvtest::xdoWhileRunning(steps));
        QTRY_VERIFY(tree->IsDragging());
        QTRY_COMPARE(tree->DropTarget(), target);
        QCOMPARE(tree->viewport()->cursor().shape(), allowed ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
        QCOMPARE(tree->HighlightedDropFolder(), shownFolder.isEmpty() ? nullptr : tree->FindItem(root + shownFolder));

        // Released there: it goes where the cursor said, or stays.
        QVERIFY(orvtest::xdoWhileRunning(release));
        QTRY_VERIFY(!tree->IsDragging());
        QVERIFY2(QFileInfo::exists(root + arrives), qPrintable(arrives));
        // Only when the favorite moved: in the refused row arrives equals dragged, and the file
        // must still be there.
        if (arrives != dragged)
            QVERIFY(!QFileInfo::exists(root + dragged));
        // The root's shortcuts, by base name and in the order entryList sorts them. After Mail is
        // dropped onto News, this gives {"Mail", "News"}; after News is dropped into Work, it is
        // empty.
        const QStringList inRoot = QDir(root).entryList({QStringLiteral("*.url")}, QDir::Files);
        QStringList expected;
        for (const QString& name : inRoot)
            expected << QFileInfo(name).completeBaseName();
        // The bar follows the folder.
        QTRY_COMPARE(barLinks(bar), expected);
    }
};

ORV_TEST_MAIN_X11(TestFavoritesDrag)
#include "tst_favoritesdrag_x11.moc"
