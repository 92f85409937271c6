/*
 * Checks the favorites dialogs: export/import copying, the remembered search settings, names made
 * from page titles, AddFavoriteHere, the Add Feed dialog, Enter in a folder tree, and the bookmark
 * popup. Before every case, init rebuilds the favorites folder with News.url at the top and a.url
 * inside Sub. Each dialog runs under DoModal while a CDialogResponder answer function fills its
 * fields, sends commands and returns the closing code. CMessageBoxResponder records message boxes
 * and can queue answers to them. ExpImp replaces the folder chooser so that browsing returns a
 * preset path.
 */
#include "navigation/FavoriteDialogs.h"
#include "navigation/FileTreeCtrl.h"

#include "TestEnvironment.h"
#include "system/FolderHelpers.h"

#include "platform/framework/MessageBox.h"
#include "platform/os/KnownFolders.h"
#include "platform/profile/PrivateProfile.h"

#include <QtTest>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Missing parent folders are created first, so nested files like Sub/a.url can be written. If
    // the open fails, QVERIFY records the failure and returns from this helper only.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString favorites()
{
    QString folder = orv::os::favoritesFolder();
    // Drops the trailing separator so that paths built as favorites() + "/x" have a single slash
    // and match the source path the dialog shows.
    folder.chop(1);
    return folder;
}

QString urlOf(const QString& path)
{
    // Reads the URL key of the InternetShortcut section, the same layout that writeFile puts into
    // the .url files. It falls back to the empty default when the file or key is missing.
    return GetPrivateProfileString(QStringLiteral("InternetShortcut"), QStringLiteral("URL"), QString(), path);
}

// The folder chooser answers what the test says.
class ExpImp : public CDlgExpImpFav
{
public:
    // The path ChooseFolder returns. Clearing it makes the chooser behave as if it were cancelled.
    QString answer;
    // Records the title of each chooser request, in call order.
    QStringList titles;

protected:
    QString ChooseFolder(const QString& title, const QString&) override
    {
        titles << title;
        return answer;
    }
};

} // namespace

class TestFavoriteDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QDir(favorites()).removeRecursively();
        writeFile(favorites() + "/News.url", "[InternetShortcut]\r\nURL=http://news.example/\r\n");
        writeFile(favorites() + "/Sub/a.url", "[InternetShortcut]\r\nURL=http://a.example/\r\n");
    }

    void exportImport_data()
    {
        QTest::addColumn<bool>("emptyDestination");
        QTest::addColumn<bool>("insideSource");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("closed");
        // An empty destination, or one inside the source, leaves the dialog open with one message.
        // Only a valid copy closes it with a success message.
        QTest::newRow("empty field") << true << false << QStringList{"Choose directories."} << false;
        QTest::newRow("copied") << false << false << QStringList{"Export/Import successful."} << true;
        QTest::newRow("into itself") << false << true
                                     << QStringList{"The destination folder lies inside the source folder."} << false;
    }
    void exportImport()
    {
        QFETCH(bool, emptyDestination);
        QFETCH(bool, insideSource);
        QFETCH(QStringList, messages);
        QFETCH(bool, closed);
        // A link back up inside the source is not followed by the copy.
        QFile::link(favorites(), favorites() + "/Sub/loop");
        QTemporaryDir target;
        CMessageBoxResponder boxes;
        CDialogResponder dialogs;
        int result = 0;
        QString shownSource;
        // Starts as "unset" so the check below proves the dialog cleared the destination field
        // rather than leaving it untouched.
        QString shownDestination = QStringLiteral("unset");
        dialogs.setAnswerFunction([&](CDialog& dialog) {
            shownSource = dialog.GetDlgItemText(CDlgExpImpFav::IDC_SOURCE);
            shownDestination = dialog.GetDlgItemText(CDlgExpImpFav::IDC_DESTINATION);
            const QString destination = insideSource ? favorites() + "/Sub" : target.path() + "/Backup";
            dialog.SetDlgItemText(CDlgExpImpFav::IDC_DESTINATION, emptyDestination ? QString() : destination);
            // OK is sent as a command. If the dialog has stopped running modally afterwards, OK
            // closed it, and that sets result to 1.
            dialog.SendMessage(WM_COMMAND, IDOK);
            result = dialog.IsRunningModal() ? 0 : 1;
            return IDCANCEL;
        });
        CDlgExpImpFav dialog;
        dialog.DoModal();
        QCOMPARE(shownSource, favorites());
        QCOMPARE(shownDestination, QString());
        QStringList texts;
        for (const MessageBoxRequest& request : boxes.requests())
            texts << request.text;
        QCOMPARE(texts, messages);
        QCOMPARE(result == 1, closed);
        if (closed) {
            // The folder arrives under its own name inside the destination.
            QCOMPARE(urlOf(target.path() + "/Backup/Favorites/Sub/a.url"), QStringLiteral("http://a.example/"));
            QVERIFY(!QFileInfo::exists(target.path() + "/Backup/Favorites/Sub/loop/News.url"));
        }
        // This holds for every row: even a rejected copy into Sub must not leave a Favorites
        // folder there.
        QVERIFY(!QFileInfo::exists(favorites() + "/Sub/Favorites"));
    }

    void exportImportBrowse()
    {
        CDialogResponder dialogs;
        QStringList titles;
        QStringList seen;
        dialogs.setAnswerFunction([&](CDialog& dialog) {
            // The running dialog is the ExpImp object built below, so the cast reaches answer and
            // titles.
            auto& box = static_cast<ExpImp&>(dialog);
            box.answer = QStringLiteral("/chosen/folder");
            box.SetDlgItemText(CDlgExpImpFav::IDC_DESTINATION, QStringLiteral("typed"));
            // Browsing for the source puts the preset answer into the source field and must leave
            // the typed destination unchanged.
            box.SendMessage(WM_COMMAND, CDlgExpImpFav::IDC_SOURCE_BROWSE);
            seen << box.GetDlgItemText(CDlgExpImpFav::IDC_SOURCE) << box.GetDlgItemText(CDlgExpImpFav::IDC_DESTINATION);
            // A cancelled chooser changes nothing.
            box.answer.clear();
            box.SendMessage(WM_COMMAND, CDlgExpImpFav::IDC_DESTINATION_BROWSE);
            seen << box.GetDlgItemText(CDlgExpImpFav::IDC_DESTINATION);
            titles = box.titles;
            return IDCANCEL;
        });
        ExpImp dialog;
        dialog.DoModal();
        // The typed destination was read back before the chooser opened.
        QCOMPARE(seen, (QStringList{"/chosen/folder", "typed", "typed"}));
        // Each browse button asks the chooser once with its own title, source first.
        QCOMPARE(titles, (QStringList{"Choose Source Folder", "Choose Destination Folder"}));
    }

    void searchDialogsRemember()
    {
        CDialogResponder dialogs;
        dialogs.setAnswerFunction([](CDialog& dialog) {
            dialog.SetDlgItemText(CDlgFavSearch::IDC_TEXT, QStringLiteral("news"));
            dialog.CheckDlgButton(CDlgFavSearch::IDC_URL, BST_CHECKED);
            dialog.CheckDlgButton(CDlgFavSearch::IDC_FROM_ROOT, BST_UNCHECKED);
            return IDOK;
        });
        {
            CDlgFavSearch first;
            QCOMPARE(first.DoModal(), IDOK);
        }
        QString text;
        UINT url = 0;
        UINT root = 0;
        dialogs.setAnswerFunction([&](CDialog& dialog) {
            text = dialog.GetDlgItemText(CDlgFavSearch::IDC_TEXT);
            url = dialog.IsDlgButtonChecked(CDlgFavSearch::IDC_URL);
            root = dialog.IsDlgButtonChecked(CDlgFavSearch::IDC_FROM_ROOT);
            // Text typed before Cancel must not replace the remembered text, as g_strFavSearchText
            // shows afterwards.
            dialog.SetDlgItemText(CDlgFavSearch::IDC_TEXT, QStringLiteral("cancelled"));
            return IDCANCEL;
        });
        CDlgFavSearch second;
        second.DoModal();
        QCOMPARE(text, QStringLiteral("news"));
        QCOMPARE(url, BST_CHECKED);
        QCOMPARE(root, BST_UNCHECKED);
        QCOMPARE(g_strFavSearchText, QStringLiteral("news"));
        // The feeds' search keeps its own values.
        QCOMPARE(g_strFeedsSearchText, QString());
        QVERIFY(g_bFeedsSearchFromRoot);
    }

    void nameFromTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        // Slash and backslash become hyphens, while colon and pipe become spaces. "A/B: C|D" gives
        // "A-B  C D", where the colon and the space after it make two spaces.
        QTest::newRow("separators and colons") << "A/B: C|D" << "A-B  C D";
        QTest::newRow("backslash") << "x\\y" << "x-y";
        // A name of ".." comes out empty and a tab becomes an underscore. A 400-character title is
        // cut to 251 characters.
        QTest::newRow("dot dot") << ".." << "";
        QTest::newRow("control characters") << QStringLiteral("a\tb") << "a_b";
        QTest::newRow("very long") << QString(400, QLatin1Char('t')) << QString(251, QLatin1Char('t'));
    }
    void nameFromTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, name);
        QCOMPARE(FavoriteNameFromTitle(title), name);
    }

    void addPageHere_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("replaceAnswer");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("url");
        // The new favorite's file name comes from the title rule. For an existing a.url, the
        // queued answer to the replace prompt decides: IDNO keeps the old URL and IDYES writes the
        // page's URL.
        QTest::newRow("new favorite") << "A/B: C|D" << 0 << "/Sub/A-B  C D.url" << "http://page.example/";
        QTest::newRow("existing, kept") << "a" << IDNO << "/Sub/a.url" << "http://a.example/";
        QTest::newRow("existing, replaced") << "a" << IDYES << "/Sub/a.url" << "http://page.example/";
    }
    void addPageHere()
    {
        QFETCH(QString, title);
        QFETCH(int, replaceAnswer);
        QFETCH(QString, file);
        QFETCH(QString, url);
        CMessageBoxResponder boxes;
        // An answer is queued only for rows whose file already exists. A value of 0 means no
        // prompt is expected, and the box count below checks that.
        if (replaceAnswer)
            boxes.queueAnswer(replaceAnswer);
        CDialogResponder dialogs;
        QString createIn;
        dialogs.setAnswerFunction([&](CDialog& dialog) {
            createIn = dialog.GetDlgItemText(CLinkProperties::IDC_CREATE_IN);
            return IDOK;
        });
        // The folder path is passed with a trailing slash, yet the dialog's create-in field shows
        // only the folder name Sub.
        AddFavoriteHere(nullptr, favorites() + "/Sub/", title, QStringLiteral("http://page.example/"));
        QCOMPARE(createIn, QStringLiteral("Sub"));
        QCOMPARE(urlOf(favorites() + file), url);
        QCOMPARE(boxes.count(), replaceAnswer ? 1 : 0);
    }

    void addRss_data()
    {
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("chosen");
        // A proposed folder under the RSS root is kept as it is. A folder outside the root falls
        // back to the root Config/RSS/.
        QTest::newRow("inside the root") << "/Config/RSS/News/" << "/Config/RSS/News/";
        QTest::newRow("outside the root") << "/Elsewhere" << "/Config/RSS/";
    }
    void addRss()
    {
        QFETCH(QString, proposed);
        QFETCH(QString, chosen);
        // app ends with a separator, so paths are built as app + "Config/..." and app is chopped
        // by one character before a proposed path that starts with a slash.
        const QString app = GetAppDataFolder();
        QDir().mkpath(app + "Config/RSS/News");
        writeFile(app + "Config/RSS/News/feed.xml", "x");
        CDialogResponder dialogs;
        QString label;
        bool filesShown = true;
        dialogs.setAnswerFunction([&](CDialog& dialog) {
            auto& box = static_cast<CDlgRSSAdd&>(dialog);
            label = box.Tree()->topLevelItem(0)->text(0);
            // The feed tree lists folders only, so feed.xml inside News must not be found.
            filesShown = box.Tree()->FindItem(app + "Config/RSS/News/feed.xml") != nullptr;
            dialog.SetDlgItemText(CDlgRSSAdd::IDC_TITLE, QStringLiteral("Typed"));
            return IDOK;
        });
        CDlgRSSAdd dialog;
        // Title and address are preset and only the title is retyped. This shows that the edited
        // field is read back and the untouched one is kept.
        dialog.m_strTitle = QStringLiteral("Feed");
        dialog.m_strAddress = QStringLiteral("http://f.example/rss");
        dialog.m_strFolder = QString(app).chopped(1) + proposed;
        QCOMPARE(dialog.DoModal(), IDOK);
        QCOMPARE(label, QStringLiteral("RSS"));
        QVERIFY(!filesShown);
        QCOMPARE(dialog.m_strFolder, QString(app).chopped(1) + chosen);
        QCOMPARE(dialog.m_strTitle, QStringLiteral("Typed"));
        QCOMPARE(dialog.m_strAddress, QStringLiteral("http://f.example/rss"));
    }

    // Enter with a folder chosen in the tree of the Add a Favorite and Add Feed dialogs presses
    // OK, as Enter does in the rest of the dialog: the favorite or feed goes into that folder.
    void enterInTheFolderTreePressesOk_data()
    {
        QTest::addColumn<bool>("feed");
        QTest::newRow("Add a Favorite") << false;
        QTest::newRow("Add Feed") << true;
    }
    void enterInTheFolderTreePressesOk()
    {
        QFETCH(bool, feed);
        const QString app = GetAppDataFolder();
        const QString folder = feed ? app + "Config/RSS/News" : favorites() + "/Sub";
        QDir().mkpath(folder);
        CDialogResponder dialogs;
        bool chosen = false, ended = false;
        dialogs.setAnswerFunction([&](CDialog& dialog) {
            // Both dialogs expose their folder tree through Tree(). The row's dialog type picks
            // which cast applies.
            CFileTreeCtrl* tree = feed ? static_cast<CDlgRSSAdd&>(dialog).Tree() : static_cast<CDlgAddFavorite&>(dialog).Tree();
            QTreeWidgetItem* item = tree->FindItem(folder);
            // If the folder is missing from the tree, the dialog is cancelled, and the IDOK
            // comparison below then fails.
            if (!item)
                return int(IDCANCEL);
            tree->setCurrentItem(item);
            chosen = tree->GetSelectedPath() == folder;
            tree->setFocus();
            QTest::keyClick(tree, Qt::Key_Return);
            ended = !dialog.IsRunningModal();
            // kEndsByItself is returned when Return already closed the dialog. Otherwise IDCANCEL
            // ends it, and the IDOK check fails.
            return ended ? CDialogResponder::kEndsByItself : int(IDCANCEL);
        });
        if (feed) {
            CDlgRSSAdd dialog;
            dialog.m_strTitle = QStringLiteral("Feed");
            dialog.m_strAddress = QStringLiteral("http://f.example/rss");
            QCOMPARE(dialog.DoModal(), IDOK);
            // The chosen folder is returned with a trailing slash.
            QCOMPARE(dialog.m_strFolder, folder + "/");
        } else {
            CDlgAddFavorite dialog(QStringLiteral("Page"), QStringLiteral("http://page.example/"));
            QCOMPARE(dialog.DoModal(), IDOK);
            // m_strWritten is the path of the saved file, named from the title Page inside the
            // chosen folder.
            QCOMPARE(dialog.m_strWritten, folder + "/Page.url");
            QCOMPARE(urlOf(folder + "/Page.url"), QStringLiteral("http://page.example/"));
        }
        QVERIFY(chosen);
        QVERIFY2(ended, "Enter in the folder tree left the dialog open");
    }

    void bookmarkPopup_data()
    {
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<int>("messages");
        // Removing an existing file shows no box, while a missing file gives one message. In both
        // rows the popup closes with IDOK and the file is absent afterwards.
        QTest::newRow("removed") << true << 0;
        QTest::newRow("cannot be removed") << false << 1;
    }
    void bookmarkPopup()
    {
        QFETCH(bool, fileThere);
        QFETCH(int, messages);
        const QString path = favorites() + (fileThere ? "/News.url" : "/Gone.url");
        CMessageBoxResponder boxes;
        CDialogResponder dialogs;
        QPoint at;
        bool nameEnabled = true;
        dialogs.setAnswerFunction([&](CDialog& dialog) {
            at = dialog.pos();
            // The popup shows the name field disabled.
            nameEnabled = dialog.GetDlgItem(CPT_FavoriteBookmark::IDC_NAME)->isEnabled();
            dialog.SendMessage(WM_COMMAND, CPT_FavoriteBookmark::IDC_REMOVE);
            return IDCANCEL;
        });
        CPT_FavoriteBookmark popup;
        // With the anchor at (600, 100), the popup's top-left lands at x = 600 - width + 150 and y
        // = 105. For example, a 300-pixel-wide popup sits at (450, 105).
        popup.m_ptAnchor = QPoint(600, 100);
        popup.m_strPath = path;
        popup.m_strName = QStringLiteral("News");
        popup.m_strFolder = QStringLiteral("Favorites");
        QCOMPARE(popup.DoModal(), IDOK);
        QCOMPARE(at, QPoint(600 - popup.width() + 150, 105));
        QVERIFY(!nameEnabled);
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(boxes.count(), messages);
    }
};

ORV_TEST_MAIN(TestFavoriteDialogs)
#include "tst_favoritedialogs.moc"
