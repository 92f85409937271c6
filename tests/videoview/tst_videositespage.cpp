/*
 * Drives the video search sites page through its handlers and checks the page's widgets and the
 * global category table after each step. Dialog and message box responders stand in for the user.
 * Each case puts generated categories into the table before the page is created, then calls one or
 * more handlers. It then reads the combo box, the site list rows and the table's parallel arrays.
 * Saving is checked through the file OnOK writes, and OnCancel through a byte snapshot of the
 * whole table. Cleanup empties the table, resets the file chooser and deletes the saved file, so
 * cases do not leak into each other.
 */
#include "videoview/VideoSitesPage.h"

#include "TestEnvironment.h"

#include "platform/framework/Dialog.h"
#include "platform/framework/MessageBox.h"
#include "system/FolderHelpers.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace {

VIDEO_CATEGORY category(const QString& name, int sites)
{
    VIDEO_CATEGORY c(name);
    for (int s = 0; s < sites; ++s)
        c.AddSite(QString("%1 %2").arg(name).arg(s), QString("http://www.%1.example/q=%s&n=%2").arg(name.toLower()).arg(s),
                  QString("k%1").arg(s), s % 2 == 0);
    return c;
}

// Snapshot of the whole table: the catalogue text of every slot, then every slot's name, unused
// slots included, then the count in use. Two equal snapshots mean nothing in the table changed,
// not even a slot that was cleared or reused.
QByteArray tableText()
{
    QList<const VIDEO_CATEGORY*> all;
    for (int j = 0; j < kVideoCategoryCount; ++j)
        all.append(&g_VideoCategories[j]);
    QByteArray text = VideoCatalogueText(all);
    for (int j = 0; j < kVideoCategoryCount; ++j)
        text += g_VideoCategories[j].strName.toUtf8() + ';';
    return text + QByteArray::number(g_nVideoCategories);
}

// Rows as "x|title|keyword|domain" (x: ticked).
QStringList rows(const QTreeWidget* list)
{
    QStringList out;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* item = list->topLevelItem(r);
        // Column 0 holds the tick; columns 2 to 4 hold title, keyword and domain, and column 1 is
        // left out of the text.
        out << QString(item->checkState(0) == Qt::Checked ? "x" : "-") + '|' + item->text(2) + '|' + item->text(3) + '|'
                + item->text(4);
    }
    return out;
}

void select(QTreeWidget* list, int row)
{
    // Clearing first leaves exactly the given row selected, so a handler that acts on the
    // selection sees one site.
    list->clearSelection();
    list->topLevelItem(row)->setSelected(true);
}

} // namespace

class TestVideoSitesPage : public QObject
{
    Q_OBJECT

private:
    // Categories go into the global table before Create, so the page shows them from its first
    // fill. The caller owns the page; the table keeps the categories until cleanup clears them.
    std::unique_ptr<CVideoSearch> open(int categories, int sites)
    {
        for (int j = 0; j < categories; ++j)
            AppendVideoCategory(category(QString("Cat%1").arg(j), sites));
        auto page = std::make_unique<CVideoSearch>();
        page->Create();
        return page;
    }

private slots:
    void cleanup()
    {
        // Runs after every case: the file chooser goes back to its default, the table is emptied
        // and the saved sites file is deleted, so the next case starts with no categories and no
        // file.
        SetVideoFileChooserForTests({});
        ClearVideoCategories();
        QFile::remove(VideoSearchFile());
    }

    void opensOnFirstCategory()
    {
        auto page = open(2, 2);
        // With two categories the page starts on index 0 and lists Cat0's two sites in table
        // order, only the even one ticked.
        QCOMPARE(page->CategoryBox()->count(), 2);
        QCOMPARE(page->CategoryBox()->currentIndex(), 0);
        QCOMPARE(rows(page->SiteList()), QStringList({"x|Cat0 0|k0|cat0.example", "-|Cat0 1|k1|cat0.example"}));
    }

    void domain_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("domain");
        QTest::newRow("http www") << "http://www.v.example/results?q=%s" << "v.example";
        QTest::newRow("https www") << "https://www.v.example/%s" << "v.example";
        // With a query but no slash, nothing ends the domain, so the whole rest of the address is
        // kept, %s included.
        QTest::newRow("no path") << "http://v.example?q=%s" << "v.example?q=%s";
    }
    void domain()
    {
        QFETCH(QString, search);
        QFETCH(QString, domain);
        QCOMPARE(CVideoSearch::SiteDomain(search), domain);
    }

    void addedSiteStartsUncheckedAndIsSavedSo()
    {
        // The config folder must exist for OnOK to write the sites file.
        QVERIFY(QDir().mkpath(GetConfigFolder()));
        auto page = open(1, 1);
        CMessageBoxResponder boxes;
        CDialogResponder dialogs;
        // Every dialog the handler opens gets these texts and is accepted with IDOK.
        dialogs.setAnswerFunction([](CDialog& d) {
            d.SetDlgItemText(2007, "New");
            d.SetDlgItemText(1022, "nw");
            d.SetDlgItemText(1023, "https://new.example/?q=%s");
            return IDOK;
        });
        page->OnAddSite();
        // The new site is appended after Cat0's one site and starts unticked, although a site
        // created through category() at an even index would be ticked.
        QCOMPARE(rows(page->SiteList()).value(1), QString("-|New|nw|new.example"));
        page->OnOK();
        // No message box appeared, so the save raised no error.
        QCOMPARE(boxes.count(), 0);
        QFile f(VideoSearchFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        // Keys carry the site's index, so the second site is written under 1, with its unticked
        // state as C1=0 and CRLF line ends.
        QVERIFY(text.contains("T1=New\r\nK1=nw\r\nA1=https://new.example/?q=%s\r\nC1=0\r\n"));
    }

    // Without any category, Add asks for one first and opens no site dialog.
    void addWithoutCategoryAsksForOne()
    {
        auto page = open(0, 0);
        QCOMPARE(page->CategoryBox()->count(), 0);
        CMessageBoxResponder boxes;
        CDialogResponder dialogs;
        // An answer is queued so that a dialog, had one opened, would be accepted; the empty
        // template list then shows that none did.
        dialogs.queueAnswer(IDOK);
        page->OnAddSite();
        QVERIFY(dialogs.templates().isEmpty());
        QCOMPARE(boxes.count(), 1);
        QVERIFY(boxes.last().text.contains(QLatin1String("category")));
        // Declining to add leaves the table without categories.
        QCOMPARE(g_nVideoCategories, 0);
    }

    void editSite_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("row");
        // Accepting an edit ticks the site, even though Cat0 1 starts unticked, and the domain
        // follows the new address.
        QTest::newRow("edit ticks the site") << "Renamed" << "http://r.example/%s" << "x|Renamed|k1|r.example";
        // A cleared title is refused, and the row keeps its old title, tick, keyword and domain.
        QTest::newRow("cleared title refused") << "" << "http://r.example/%s" << "-|Cat0 1|k1|cat0.example";
    }
    void editSite()
    {
        QFETCH(QString, title);
        QFETCH(QString, search);
        QFETCH(QString, row);
        auto page = open(1, 2);
        CDialogResponder dialogs;
        dialogs.setAnswerFunction([&](CDialog& d) {
            d.SetDlgItemText(2007, title);
            d.SetDlgItemText(1023, search);
            return IDOK;
        });
        select(page->SiteList(), 1);
        page->OnEditSite();
        QCOMPARE(rows(page->SiteList()).value(1), row);
        // Neither an accepted nor a refused edit adds or drops a site.
        QCOMPARE(g_VideoCategories[0].GetCount(), 2);
    }

    void removeSiteAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("titles");
        // Yes removes the selected middle site; No leaves all three. Either way exactly one
        // confirmation box is shown.
        QTest::newRow("yes") << IDYES << QStringList{"Cat0 0", "Cat0 2"};
        QTest::newRow("no") << IDNO << QStringList{"Cat0 0", "Cat0 1", "Cat0 2"};
    }
    void removeSiteAsks()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, titles);
        auto page = open(1, 3);
        CMessageBoxResponder boxes;
        boxes.queueAnswer(answer);
        select(page->SiteList(), 1);
        page->OnRemoveSite();
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(g_VideoCategories[0].arrTitles, titles);
        // The keyword and enabled arrays must shrink together with the titles, so the parallel
        // arrays stay aligned by index.
        QCOMPARE(g_VideoCategories[0].arrKeywords.size(), titles.size());
        QCOMPARE(g_VideoCategories[0].arrEnabled.size(), titles.size());
    }

    void upDown_data()
    {
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("selected");
        // At either edge nothing moves and the selection ends empty. A real move keeps the moved
        // site selected at its new row, which is 1 in both of the last two rows.
        QTest::newRow("up on first") << true << 0 << QStringList{"Cat0 0", "Cat0 1", "Cat0 2"} << -1;
        QTest::newRow("down on last") << false << 2 << QStringList{"Cat0 0", "Cat0 1", "Cat0 2"} << -1;
        QTest::newRow("up") << true << 2 << QStringList{"Cat0 0", "Cat0 2", "Cat0 1"} << 1;
        QTest::newRow("down") << false << 0 << QStringList{"Cat0 1", "Cat0 0", "Cat0 2"} << 1;
    }
    void upDown()
    {
        QFETCH(bool, up);
        QFETCH(int, row);
        QFETCH(QStringList, titles);
        QFETCH(int, selected);
        auto page = open(1, 3);
        // A tick changed in the list is stored by the move, and moves with its site.
        page->SiteList()->topLevelItem(1)->setCheckState(0, Qt::Checked);
        select(page->SiteList(), row);
        up ? page->OnSiteUp() : page->OnSiteDown();
        QCOMPARE(g_VideoCategories[0].arrTitles, titles);
        // Cat0 1 starts unticked, so true here can come only from the tick set in the list. This
        // holds even in the edge rows where nothing moves.
        QCOMPARE(g_VideoCategories[0].arrEnabled.at(titles.indexOf("Cat0 1")), true);
        const QList<QTreeWidgetItem*> sel = page->SiteList()->selectedItems();
        QCOMPARE(sel.isEmpty() ? -1 : page->SiteList()->indexOfTopLevelItem(sel.first()), selected);
        // A move reorders rows without adding or dropping any.
        QCOMPARE(rows(page->SiteList()).size(), 3);
    }

    void addCategory_data()
    {
        QTest::addColumn<int>("existing");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("messages");
        // A new name is appended as the third category, with no message.
        QTest::newRow("new") << 2 << "Video" << 3 << 0;
        // A name that differs from an existing one only in letter case is refused without a
        // message.
        QTest::newRow("same name other case") << 2 << "cat1" << 2 << 0;
        QTest::newRow("empty") << 2 << "" << 2 << 0;
        // With 100 categories the table is full: nothing is added and one message box explains
        // why.
        QTest::newRow("table full") << 100 << "Video" << 100 << 1;
    }
    void addCategory()
    {
        QFETCH(int, existing);
        QFETCH(QString, name);
        QFETCH(int, count);
        QFETCH(int, messages);
        auto page = open(existing, 1);
        CMessageBoxResponder boxes;
        CDialogResponder dialogs;
        dialogs.setAnswerFunction([&](CDialog& d) {
            d.SetDlgItemText(2007, name);
            return IDOK;
        });
        page->OnAddCategory();
        QCOMPARE(g_nVideoCategories, count);
        QCOMPARE(page->CategoryBox()->count(), count);
        QCOMPARE(boxes.count(), messages);
        // When a category was added, it is last, selected in the combo box, and its site list is
        // empty.
        if (count > existing) {
            QCOMPARE(g_VideoCategories[count - 1].strName, name);
            QCOMPARE(page->CategoryBox()->currentIndex(), count - 1);
            QCOMPARE(page->SiteList()->topLevelItemCount(), 0);
        }
    }

    void removeCategory_data()
    {
        QTest::addColumn<int>("existing");
        QTest::addColumn<int>("selectedAfter");
        // Removing Cat2 of five leaves four, and the combo box lands on index 3, the last one.
        QTest::newRow("index 2 of 5") << 5 << 3;
        // From a full table 99 remain, and the combo box ends with no current index, while the
        // list still shows the last category's sites.
        QTest::newRow("from a full table") << 100 << -1;
    }
    void removeCategory()
    {
        QFETCH(int, existing);
        QFETCH(int, selectedAfter);
        auto page = open(existing, 1);
        // Index 2 is Cat2 in both rows, which the confirmation text below names.
        page->CategoryBox()->setCurrentIndex(2);
        CMessageBoxResponder boxes;
        boxes.queueAnswer(IDOK);
        page->OnRemoveCategory();
        QCOMPARE(boxes.last().caption, QString("Delete category"));
        QCOMPARE(boxes.last().text, QString("Would you like to remove category Cat2?"));
        QCOMPARE(g_nVideoCategories, existing - 1);
        // Later categories shift down one slot, and the vacated last slot is left with an empty
        // name.
        QCOMPARE(g_VideoCategories[2].strName, QString("Cat3"));
        QVERIFY(g_VideoCategories[existing - 1].strName.isEmpty());
        QCOMPARE(page->CategoryBox()->count(), existing - 1);
        QCOMPARE(page->CategoryBox()->currentIndex(), selectedAfter);
        // The list shows the sites of the last category.
        QCOMPARE(rows(page->SiteList()).value(0).section('|', 1, 1), QString("Cat%1 0").arg(existing - 1));
    }

    void cancelRestoresCatalogue()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("in.seq");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file to import holds one category named Imported, with one site.
            f.write("[VideoSearch]\r\nM0=Imported\r\nT0=I\r\nA0=http://i.example/%s\r\nC0=1\r\n");
        }
        auto page = open(3, 2);
        const QByteArray before = tableText();
        // The chooser returns the import file for opening and an empty path for any save request.
        SetVideoFileChooserForTests([&](bool save, QWidget*, const QString&) { return save ? QString() : file; });
        CDialogResponder dialogs;
        // The category dialog is given the name Added. In the import dialog every row is ticked,
        // so each category in the file is taken.
        dialogs.setAnswerFunction([](CDialog& d) {
            if (d.GetTemplateId() == CVideoCategoryDialog::IDD) {
                d.SetDlgItemText(2007, "Added");
            } else if (auto* importer = dynamic_cast<CVideoImportCategoryDialog*>(&d)) {
                for (int r = 0; r < importer->List()->topLevelItemCount(); ++r)
                    importer->List()->topLevelItem(r)->setCheckState(0, Qt::Checked);
            }
            return IDOK;
        });
        page->OnAddCategory();
        page->OnImport();
        CMessageBoxResponder boxes;
        boxes.queueAnswer(IDYES);
        // After the add and the import, the first site of the category on show is removed,
        // confirmed with Yes.
        select(page->SiteList(), 0);
        page->OnRemoveSite();
        // The added and imported categories sit after the three that open created.
        QCOMPARE(VideoCategoryNames(), QStringList({"Cat0", "Cat1", "Cat2", "Added", "Imported"}));
        QCOMPARE(page->CategoryBox()->count(), 5);
        page->OnCancel();
        // Cancel undoes the add, the import and the removal in every slot of the table, and writes
        // no sites file.
        QCOMPARE(tableText(), before);
        QVERIFY(!QFile::exists(VideoSearchFile()));
    }
};

ORV_TEST_MAIN(TestVideoSitesPage)
#include "tst_videositespage.moc"
