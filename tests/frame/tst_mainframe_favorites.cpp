// The frame's favorites: the favorites bar and pane, the lists of its menus, and the refresh.

#include "MainFrameFixture.h"

#include "TestEnvironment.h"

#include "frame/MainFrameIds.h"
#include "navigation/FavoriteControls.h"
#include "navigation/FavoritesPane.h"
#include "navigation/FileTreeCtrl.h"
#include "navigation/ListControls.h"
#include "tabs/ClosedTabs.h"

#include "platform/framework/Dialog.h"
#include "platform/os/KnownFolders.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/DockingPaneManager.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QtTest>

using namespace mainframe_test;
using orv::toolkit::Control;

namespace {

void writeShortcut(const QString& path, const QByteArray& url)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[InternetShortcut]\r\nURL=" + url + "\r\n");
}

QStringList shownEntries(const orv::toolkit::CommandBar* bar)
{
    QStringList out;
    for (Control* c : bar->controls()) {
        if (c->isVisible())
            out << QString::number(c->id()) + ' ' + c->caption();
    }
    return out;
}

} // namespace

class TestMainFrameFavorites : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        appWithTabs();
        writeShortcut(orv::os::favoritesFolder() + "News.url", "http://news.example/");
        writeShortcut(orv::os::favoritesFolder() + "Work/Mail.url", "http://mail.example/");
    }

    void barPaneAndMenus()
    {
        ShownFrame shown;
        QVERIFY(shown.created);
        CMainFrame* frame = shown.frame;

        // The favorites bar holds one folder control and lists the folder after it.
        auto* bar = qobject_cast<CFavoritesToolBar*>(frame->m_pFavoritesBar);
        QVERIFY(bar);
        bar->setVisible(true);
        bar->FillFavorites();
        QCOMPARE(shownEntries(bar), (QStringList{"57054 &Bookmark this page...", "32778 Work", "32777 News"}));

        // A favorite added outside shows on the bar after the frame's refresh.
        writeShortcut(orv::os::favoritesFolder() + "Added.url", "http://added.example/");
        frame->RefreshFavorites();
        QCOMPARE(shownEntries(bar), (QStringList{"57054 &Bookmark this page...", "32778 Work", "32777 Added", "32777 News"}));
        int folders = 0;
        for (Control* c : bar->controls())
            folders += qobject_cast<CControlFavoriteFolder*>(c) ? 1 : 0;
        QCOMPARE(folders, 1);

        // The favorites pane is the Favorites folder's tree.
        frame->GetDockingPaneManager()->showPane(IDR_PANE_FAVORITES);
        QTRY_VERIFY(frame->findChild<CFavoritesView*>());
        auto* pane = frame->findChild<CFavoritesView*>();
        QVERIFY(pane->Tree());
        QVERIFY(pane->Tree()->FindItem(orv::os::favoritesFolder() + "Added.url"));
        QFile::remove(orv::os::favoritesFolder() + "Added.url");
        frame->RefreshFavorites();
        QVERIFY(!pane->Tree()->FindItem(orv::os::favoritesFolder() + "Added.url"));

        // The closed tabs' list of the menu bar expands from the frame's list.
        g_ClosedTabUrls = QStringList{"http://closed.example/"};
        Control* bin = frame->GetCommandBars()->findControl(57041);
        QVERIFY(bin && bin->popupBar());
        emit bin->popupBar()->menu()->aboutToShow();
        QCOMPARE(shownEntries(bin->popupBar()), (QStringList{"33101 &Empty URL Trash Can", "33102 http://closed.example/"}));
        g_ClosedTabUrls.clear();

        // Export/Import Favorites runs its dialog.
        CDialogResponder dialogs;
        frame->SendMessage(WM_COMMAND, 49062);
        QCOMPARE(dialogs.templates(), QList<UINT>{259});
    }
};

ORV_TEST_MAIN(TestMainFrameFavorites)
#include "tst_mainframe_favorites.moc"
