/*
 * Checks the favorites pane CFavoritesView, the feeds pane's toolbar and the favorites toolbar
 * CFavoritesToolBar. init writes a tree of four shortcuts and installs m_host as the favorites
 * host, which reports the active page and counts refreshes; cleanup removes it and the default
 * tree host again. Pane commands go through OnCommand, and any dialog they open is answered by
 * CDialogResponder. Toolbar cases show the bar in a QMainWindow and run the event loop so that
 * layout and folder watching take effect.
 */
#include "navigation/FavoriteControls.h"
#include "navigation/FavoriteDialogs.h"
#include "navigation/FavoritesPane.h"
#include "navigation/FileTreeCtrl.h"
#include "navigation/ListControls.h"

#include "TestEnvironment.h"

#include "platform/framework/MessageBox.h"
#include "platform/os/KnownFolders.h"
#include "platform/profile/PrivateProfile.h"

#include <QPointer>
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMainWindow>
#include <QToolBar>

using orv::toolkit::Control;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Missing parent folders are created first so nested shortcuts such as Alpha/Deep/x.url can be
    // written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString favorites()
{
    QString folder = orv::os::favoritesFolder();
    // Drops the trailing separator so that favorites() + "/x" paths match the paths the trees
    // report.
    folder.chop(1);
    return folder;
}

struct Host : CFavoritesHost
{
    // With tab false, GetActiveTabPage reports no page and leaves url and title untouched.
    // Otherwise the title "Page: One" becomes the file name "Page  One.url", because the colon
    // turns into a space next to the existing one.
    bool tab = true;
    // Counts RefreshFavorites calls. Each added favorite is expected to cause exactly one.
    int refreshes = 0;
    bool GetActiveTabPage(QString* url, QString* title) const override
    {
        if (!tab)
            return false;
        *url = QStringLiteral("http://page.example/");
        *title = QStringLiteral("Page: One");
        return true;
    }
    void RefreshFavorites() override { ++refreshes; }
};

// The frame as a tree sees it: records the addresses it is asked to open.
struct OpeningHost : CFileTreeHost
{
    // Records each address a tree asks to open, so a test can check that nothing was opened.
    QStringList opened;
    void OpenUrlInTab(bool, const QString& url) override { opened << url; }
    void RenderFeedFile(const QString&, bool) override {}
    void UpdateFeed(const QString&) override {}
};

bool allCollapsed(QTreeWidgetItem* item)
{
    // Walks every descendant recursively but never tests item itself, which lets the invisible
    // root item be passed in.
    for (int i = 0; i < item->childCount(); ++i) {
        if (item->child(i)->isExpanded() || !allCollapsed(item->child(i)))
            return false;
    }
    return true;
}

} // namespace

class TestFavoritesPane : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QDir(favorites()).removeRecursively();
        // Favorites/Alpha/Deep/x.url  Favorites/Alpha/last.url  Favorites/Beta.url  Favorites/Tools/hammer.url
        writeFile(favorites() + "/Alpha/Deep/x.url", "[InternetShortcut]\r\nURL=http://x.example/\r\n");
        writeFile(favorites() + "/Alpha/last.url", "[InternetShortcut]\r\nURL=http://last.example/\r\n");
        writeFile(favorites() + "/Beta.url", "[InternetShortcut]\r\nURL=http://beta.example/special\r\n");
        writeFile(favorites() + "/Tools/hammer.url", "[InternetShortcut]\r\nURL=http://tools.example/\r\n");
        // The host pointer is the address of m_host, and the assignment below resets that same
        // object. The pointer stays valid and refreshes and tab start from their defaults in every
        // case.
        SetFavoritesHost(&m_host);
        m_host = Host();
        // The search settings are globals that outlive a dialog, so each case resets them to text
        // empty, match by name, and search from the root.
        g_strFavSearchText.clear();
        g_bFavSearchUrl = FALSE;
        g_bFavSearchFromRoot = TRUE;
    }
    void cleanup()
    {
        // Both hosts are cleared so that a later case never reaches an OpeningHost that lived on
        // an earlier case's stack.
        SetFavoritesHost(nullptr);
        CFileTreeCtrl::SetDefaultHost(nullptr);
    }

    void paneIsMadeOnce()
    {
        CFavoritesView pane;
        QVERIFY(pane.Create());
        QWidget* view = pane.ChildView();
        QVERIFY(view);
        // A second Create must succeed and keep the same child view rather than building a new
        // one.
        QVERIFY(pane.Create());
        QCOMPARE(pane.ChildView(), view);
        QCOMPARE(pane.Tree(), view);
        QCOMPARE(pane.Tree()->property("controlId").toInt(), 255);
        QCOMPARE(pane.Tree()->GetRootFolder(), favorites());
        QVERIFY(pane.Tree()->GetAutoRefresh());
        QStringList buttons;
        for (Control* c : pane.ToolBar()->controls())
            buttons << (c->beginGroup() ? "|" : "") + QString::number(c->id());
        QCOMPARE(buttons, (QStringList{"601", "602", "|726", "600"}));
        // The toolbar sits on top, the tree fills the rest.
        pane.resize(200, 300);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        // After a 300-pixel-high resize, the toolbar sits at the top and the tree starts right
        // below it, reaching the last row, 299.
        QCOMPARE(pane.ToolBar()->toolBar()->geometry().top(), 0);
        QCOMPARE(view->geometry().top(), pane.ToolBar()->toolBar()->height());
        QCOMPARE(view->geometry().bottom(), 299);
    }

    void feedsPaneBase()
    {
        CPaneRSSView pane;
        QVERIFY(pane.Create());
        // The feeds pane has no child view after Create, unlike the favorites pane.
        QVERIFY(!pane.ChildView());
        QStringList buttons;
        for (Control* c : pane.ToolBar()->controls())
            buttons << (c->beginGroup() ? "|" : "") + QString::number(c->id());
        QCOMPARE(buttons, (QStringList{"1005", "|1006", "1004", "|1008", "1007"}));
        // Add Feed drops down the list of the page's feeds.
        Control* add = pane.ToolBar()->controlAt(0);
        QCOMPARE(add->type(), orv::toolkit::ControlType::SplitButtonPopup);
        QVERIFY(qobject_cast<CControlRSS*>(add->popupBar()->controlAt(0)));
    }

    void expandCollapseTwice()
    {
        CFavoritesView pane;
        pane.Create();
        // Command 726 toggles. The first press expands every folder, which puts x.url two levels
        // down into the tree and checks the button; the second press collapses every level and
        // unchecks it.
        pane.OnCommand(726);
        QVERIFY(pane.IsExpandedAll());
        QVERIFY(pane.Tree()->FindItem(favorites() + "/Alpha/Deep/x.url"));
        QVERIFY(pane.ToolBar()->findControl(726)->isChecked());
        pane.OnCommand(726);
        QVERIFY(!pane.IsExpandedAll());
        QVERIFY(allCollapsed(pane.Tree()->invisibleRootItem()));
        QVERIFY(!pane.ToolBar()->findControl(726)->isChecked());
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("byUrl");
        QTest::addColumn<bool>("fromRoot");
        QTest::addColumn<QString>("selectBefore");
        QTest::addColumn<QString>("found");
        // Matching by address looks at URLs only, so "hammer", which appears in a file name but in
        // no URL, is not found. Without from-root, the search starts after the selection and moves
        // forward: from Beta.url nothing later holds "x", from Alpha/last.url it does not climb to
        // Beta, and from the Alpha folder it reaches Tools/hammer.url.
        QTest::newRow("by name from the root") << "hammer" << false << true << "" << "/Tools/hammer.url";
        QTest::newRow("by address") << "special" << true << true << "" << "/Beta.url";
        QTest::newRow("file name is no address") << "hammer" << true << true << "" << "";
        QTest::newRow("after the selection") << "x" << false << false << "/Beta.url" << "";
        QTest::newRow("last of its folder goes no higher") << "beta" << false << false << "/Alpha/last.url" << "";
        QTest::newRow("next sibling branch") << "hammer" << false << false << "/Alpha" << "/Tools/hammer.url";
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(bool, byUrl);
        QFETCH(bool, fromRoot);
        QFETCH(QString, selectBefore);
        QFETCH(QString, found);
        CFavoritesView pane;
        pane.Create();
        if (!selectBefore.isEmpty())
            QVERIFY(pane.Tree()->SelectPath(favorites() + selectBefore));
        CMessageBoxResponder boxes;
        CDialogResponder dialogs;
        dialogs.setAnswerFunction([&](CDialog& dialog) {
            dialog.SetDlgItemText(CDlgFavSearch::IDC_TEXT, text);
            dialog.CheckDlgButton(CDlgFavSearch::IDC_URL, byUrl ? BST_CHECKED : BST_UNCHECKED);
            dialog.CheckDlgButton(CDlgFavSearch::IDC_FROM_ROOT, fromRoot ? BST_CHECKED : BST_UNCHECKED);
            return IDOK;
        });
        pane.OnCommand(600);
        if (found.isEmpty()) {
            QCOMPARE(boxes.count(), 1);
            QCOMPARE(boxes.last().text, QStringLiteral("Not found."));
            // A failed search shows "Not found." and leaves the selection as it was, or empty when
            // nothing was selected.
            QCOMPARE(pane.Tree()->GetSelectedPath(), selectBefore.isEmpty() ? QString() : favorites() + selectBefore);
        } else {
            QCOMPARE(boxes.count(), 0);
            QCOMPARE(pane.Tree()->GetSelectedPath(), favorites() + found);
        }
    }

    void addFavorite_data()
    {
        QTest::addColumn<bool>("tab");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("written");
        // Without an active tab no dialog opens and no refresh happens.
        QTest::newRow("no active tab") << false << "" << "";
        QTest::newRow("into the root") << true << "" << "/Page  One.url";
        QTest::newRow("into a folder") << true << "/Tools" << "/Tools/Page  One.url";
    }
    void addFavorite()
    {
        QFETCH(bool, tab);
        QFETCH(QString, folder);
        QFETCH(QString, written);
        m_host.tab = tab;
        CFavoritesView pane;
        pane.Create();
        CDialogResponder dialogs;
        dialogs.setAnswerFunction([&](CDialog& dialog) {
            auto& add = static_cast<CDlgAddFavorite&>(dialog);
            // An empty folder leaves the tree's own selection in place, and the favorite is
            // written into the root.
            if (!folder.isEmpty())
                add.Tree()->SelectPath(favorites() + folder);
            return IDOK;
        });
        pane.OnCommand(601);
        QCOMPARE(dialogs.templates().size(), tab ? 1 : 0);
        QCOMPARE(m_host.refreshes, tab ? 1 : 0);
        if (!written.isEmpty()) {
            QCOMPARE(GetPrivateProfileString("InternetShortcut", "URL", QString(), favorites() + written),
                     QStringLiteral("http://page.example/"));
            // The pane shows it at once.
            QVERIFY(pane.Tree()->SelectPath(favorites() + written));
        }
    }

    void addFavoriteDialogParts_data()
    {
        QTest::addColumn<bool>("folderExists");
        QTest::newRow("favorites folder present") << true;
        QTest::newRow("favorites folder not made yet") << false;
    }
    void addFavoriteDialogParts()
    {
        QFETCH(bool, folderExists);
        // removeRecursively deletes the root folder too, so the dialog must still offer Favorites
        // when it is not on disk.
        if (!folderExists)
            QVERIFY(QDir(favorites()).removeRecursively());
        CFavoritesView pane;
        pane.Create();
        QStringList unlinked;
        QStringList top;
        CDialogResponder dialogs;
        dialogs.setAnswerFunction([&](CDialog& dialog) {
            for (QLabel* label : dialog.findChildren<QLabel*>()) {
                if (label->text().contains(QLatin1Char('&')) && !label->buddy())
                    unlinked << label->text();
            }
            auto& add = static_cast<CDlgAddFavorite&>(dialog);
            for (int i = 0; i < add.Tree()->topLevelItemCount(); ++i)
                top << add.Tree()->topLevelItem(i)->text(0);
            return IDCANCEL;
        });
        pane.OnCommand(601);
        QCOMPARE(dialogs.templates().size(), 1);
        // The folder to create in is offered even before any favorite was saved.
        QCOMPARE(top, QStringList{QStringLiteral("Favorites")});
        // Every mnemonic label leads to its field, so no '&' is drawn as text.
        QCOMPARE(unlinked, QStringList());
    }

    void organizeEditsTheFolder()
    {
        CFavoritesView pane;
        pane.Create();
        CMessageBoxResponder boxes;
        // An IDYES answer is queued in case the rename asks for confirmation.
        boxes.queueAnswer(IDYES);
        CDialogResponder dialogs;
        dialogs.setAnswerFunction([&](CDialog& dialog) {
            auto& organize = static_cast<CDlgOrganizeFavorites&>(dialog);
            organize.Tree()->SelectPath(favorites() + "/Beta.url");
            organize.Tree()->ExecuteCommand(CFileTreeCtrl::ID_TREE_RENAME);
            // OnEndLabelEdit is called directly with the new name, and the file on disk becomes
            // Gamma.url with its extension kept.
            organize.Tree()->OnEndLabelEdit(organize.Tree()->currentItem(), QStringLiteral("Gamma"));
            return IDCANCEL;
        });
        pane.OnCommand(602);
        // The pane's own tree shows the rename made through the dialog's separate tree, while the
        // old name is gone from it.
        QVERIFY(QFileInfo::exists(favorites() + "/Gamma.url"));
        QVERIFY(pane.Tree()->FindItem(favorites() + "/Gamma.url"));
        QVERIFY(!pane.Tree()->FindItem(favorites() + "/Beta.url"));
    }

    // In Organize Favorites a click on a favorite selects it for Rename and opens nothing; the
    // Enter that ends the new name renames it only.
    void organizeClickSelectsAndOpensNothing()
    {
        OpeningHost frame;
        // OpeningHost becomes the host for trees created afterwards, so any open request from the
        // dialog's tree lands in frame.opened.
        CFileTreeCtrl::SetDefaultHost(&frame);
        CFavoritesView pane;
        pane.Create();
        bool selected = false;
        bool renamed = false;
        CDialogResponder dialogs;
        dialogs.setAnswerFunction([&](CDialog& dialog) {
            auto& organize = static_cast<CDlgOrganizeFavorites&>(dialog);
            CFileTreeCtrl* tree = organize.Tree();
            QTreeWidgetItem* beta = tree->FindItem(favorites() + "/Beta.url");
            // A mouse click needs a shown dialog. If it never appears, the dialog is cancelled and
            // selected stays false.
            if (!beta || !QTest::qWaitForWindowExposed(&dialog))
                return IDCANCEL;
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(beta).center());
            selected = tree->currentItem() == beta && beta->isSelected();
            qobject_cast<QPushButton*>(organize.GetDlgItem(CDlgOrganizeFavorites::IDC_RENAME))->click();
            auto* editor = tree->viewport()->findChild<QLineEdit*>();
            if (!editor)
                return IDCANCEL;
            editor->selectAll();
            QTest::keyClicks(editor, QStringLiteral("Gamma"));
            QTest::keyClick(editor, Qt::Key_Return);
            // The rename may finish only after further event processing, so the test waits for
            // Gamma.url to appear.
            renamed = QTest::qWaitFor([] { return QFileInfo::exists(favorites() + "/Gamma.url"); });
            return IDCANCEL;
        });
        pane.OnCommand(602);
        QVERIFY(selected);
        QVERIFY(renamed);
        QCOMPARE(frame.opened, QStringList());
    }

    void favoritesBarHoldsOneFolderControl()
    {
        QMainWindow window;
        auto* bar = new CFavoritesToolBar(&window);
        window.addToolBar(bar->toolBar());
        window.resize(400, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Several relayouts at different widths must not add a second folder control.
        for (int width : {300, 700, 500}) {
            window.resize(width, 200);
            QCoreApplication::processEvents();
        }
        int folders = 0;
        QStringList entries;
        for (Control* c : bar->controls()) {
            if (qobject_cast<CControlFavoriteFolder*>(c)) {
                ++folders;
                QCOMPARE(c->id(), ID_FAVORITES_BAR_FOLDER);
                QVERIFY(!c->isTemporary());
            } else {
                entries << QString::number(c->id()) + ' ' + c->caption();
            }
        }
        QCOMPARE(folders, 1);
        // After the bookmark command, the folders Alpha and Tools come before the file Beta.
        QCOMPARE(entries, (QStringList{"57054 &Bookmark this page...", "32778 Alpha", "32778 Tools", "32777 Beta"}));
        // Each layout reads the folder again.
        writeFile(favorites() + "/Added.url", "[InternetShortcut]\r\nURL=http://added.example/\r\n");
        bar->FillFavorites();
        // The folder control plus four entries made five controls, and Added.url makes six.
        QVERIFY(bar->controlCount() == 6);
    }

    // Filled once: a new layout with the folder as it was keeps the bar's buttons; a change of
    // the folder shows at the next layout.
    void favoritesBarIsFilledAgainOnlyWhenTheFolderChanged()
    {
        QMainWindow window;
        auto* bar = new CFavoritesToolBar(&window);
        window.addToolBar(bar->toolBar());
        window.resize(400, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        QList<QPointer<Control>> made;
        // QPointer entries turn null when their control is deleted, which shows whether a relayout
        // replaced a control.
        for (Control* c : bar->controls())
            made << c;
        QCOMPARE(made.size(), 5);
        for (int width : {300, 700, 500}) {
            window.resize(width, 200);
            QCoreApplication::processEvents();
        }
        // Every control from the first fill survives the resizes and stays on the same bar.
        for (const QPointer<Control>& c : std::as_const(made))
            QVERIFY(c && c->parentBar() == bar);

        writeFile(favorites() + "/Added.url", "[InternetShortcut]\r\nURL=http://added.example/\r\n");
        window.resize(450, 200);
        QCoreApplication::processEvents();
        QStringList captions;
        for (Control* c : bar->controls())
            captions << c->caption();
        QVERIFY2(captions.contains(QStringLiteral("Added")), qPrintable(captions.join(u',')));
        // Controls that were replaced are deleted later. Flushing deferred deletes lets the
        // pointer to the last original control turn null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!made.constLast());
    }

    // A shown bar follows its folder on disk with no layout of its own (another copy of the
    // program, or the pane, changes it), also where a fresh profile has no folder yet.
    void favoritesBarFollowsTheFolderOnDisk_data()
    {
        QTest::addColumn<bool>("folderAtStart");
        QTest::newRow("a favorite added to the folder") << true;
        QTest::newRow("the folder made after the bar") << false;
    }
    void favoritesBarFollowsTheFolderOnDisk()
    {
        QFETCH(bool, folderAtStart);
        if (!folderAtStart)
            QVERIFY(QDir(favorites()).removeRecursively());
        QMainWindow window;
        auto* bar = new CFavoritesToolBar(&window);
        window.addToolBar(bar->toolBar());
        window.resize(400, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        // The captions are read again at each call, so the retry below sees the bar as it is at
        // that moment.
        const auto captions = [bar] {
            QStringList shown;
            for (Control* c : bar->controls())
                shown << c->caption();
            return shown;
        };
        QVERIFY(!captions().contains(QStringLiteral("Added")));
        writeFile(favorites() + "/Added.url", "[InternetShortcut]\r\nURL=http://added.example/\r\n");
        // No layout is forced here. The bar must pick up the new file on its own within
        // kSlowWorkMs, even when the folder was created after the bar.
        QTRY_VERIFY_WITH_TIMEOUT(captions().contains(QStringLiteral("Added")), orvtest::kSlowWorkMs);
    }

private:
    // The same object is handed to SetFavoritesHost in every init and reset in place there.
    Host m_host;
};

ORV_TEST_MAIN(TestFavoritesPane)
#include "tst_favoritespane.moc"
