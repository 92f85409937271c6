/*
 * Tests the video-site dialogs: CVideoSearchDialog, which edits one site of a category, and
 * CVideoImportCategoryDialog, which imports from or exports to a catalogue file. No real window
 * waits for input: CDialogResponder answers each modal dialog through a function or a queued
 * result, and CMessageBoxResponder answers and counts message boxes. SetVideoFileChooserForTests
 * replaces the file chooser with a function that gets the save flag and the start folder and
 * returns a path. cleanup removes that function and empties the category table.
 */
#include "videoview/VideoDialogs.h"
#include "videoview/VideoSearch.h"

#include "TestEnvironment.h"

#include "platform/framework/Dialog.h"
#include "platform/framework/MessageBox.h"

#include <QDir>
#include <QHeaderView>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QStyle>
#include <QTreeWidget>
#include <QtTest>

namespace {

VIDEO_CATEGORY category(const QString& name, int sites)
{
    VIDEO_CATEGORY c(name);
    for (int s = 0; s < sites; ++s)
        c.AddSite(QString("%1 %2").arg(name).arg(s), QString("http://%1.example/?q=%s&n=%2").arg(name.toLower()).arg(s),
                  QString("k%1").arg(s), s % 2 == 0);
    return c;
}

// Ticks column 0 of each top-level row whose column-1 text is one of names.
void check(QTreeWidget* list, const QStringList& names)
{
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        if (names.contains(list->topLevelItem(r)->text(1)))
            list->topLevelItem(r)->setCheckState(0, Qt::Checked);
    }
}

} // namespace

class TestVideoDialogs : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        SetVideoFileChooserForTests({});
        ClearVideoCategories();
    }

    void siteDialog_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("messages");
        // A search string is accepted only with an http or https scheme and a %s mark anywhere in
        // it. A refused entry raises one message box with text and keeps the dialog open.
        QTest::newRow("mark anywhere") << "http://v.example/%s/list" << true << 0;
        QTest::newRow("https") << "https://v.example/?q=%s" << true << 0;
        QTest::newRow("no mark") << "http://v.example/?q=" << false << 1;
        QTest::newRow("script scheme with mark") << "javascript:alert('%s')" << false << 1;
    }
    void siteDialog()
    {
        QFETCH(QString, search);
        QFETCH(bool, accepted);
        QFETCH(int, messages);
        CMessageBoxResponder boxes;
        CDialogResponder dialogs;
        bool stillOpen = false;
        // Fills the three edits and presses OK, then records whether the dialog is still open and
        // modal. It returns IDCANCEL, so DoModal ends in either case.
        dialogs.setAnswerFunction([&](CDialog& d) {
            d.SetDlgItemText(CVideoSearchDialog::kTitleId, "New");
            d.SetDlgItemText(CVideoSearchDialog::kKeywordId, "nw");
            d.SetDlgItemText(CVideoSearchDialog::kSearchStringId, search);
            d.OnOK();
            stillOpen = d.isVisible() && static_cast<CVideoSearchDialog&>(d).IsRunningModal();
            return IDCANCEL;
        });
        VIDEO_CATEGORY c = category("Music", 2);
        // Site 1 starts enabled, so that checking it for false shows that the dialog set the flag.
        c.arrEnabled[1] = true;
        CVideoSearchDialog dialog(c, 1);
        dialog.DoModal();
        QCOMPARE(boxes.count(), messages);
        if (messages)
            QVERIFY(!boxes.last().text.isEmpty());
        QCOMPARE(stillOpen, !accepted);
        // The edited site of the copy takes the entries and is cleared; the caller's category is untouched.
        QCOMPARE(dialog.Category().arrTitles.value(1), QString("New"));
        QCOMPARE(dialog.Category().arrEnabled.value(1), false);
        QCOMPARE(dialog.Category().GetCount(), 3);
        QCOMPARE(c.arrTitles.value(1), QString("Music 1"));
    }

    void importRenamesClashesAndSkipsUnchecked()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("in.seq");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Music and music merge on reading, so the list shows Music with 2 sites. NEWS and
            // Other have 1 site each.
            f.write("[VideoSearch]\r\nM0=Music\r\nT0=A\r\nA0=http://a.example/%s\r\nC0=1\r\n"
                    "M1=NEWS\r\nT1=N\r\nA1=http://n.example/%s\r\nC1=0\r\n"
                    "M2=music\r\nT2=B\r\nA2=http://b.example/%s\r\nC2=1\r\n"
                    "M3=Other\r\nT3=O\r\nA3=http://o.example/%s\r\nC3=1\r\n");
        }
        // These names clash, ignoring case, with the imported Music and NEWS, so the imports must
        // be renamed.
        AppendVideoCategory(category("music", 1));
        AppendVideoCategory(category("News", 1));
        CDialogResponder dialogs;
        QStringList listed;
        dialogs.setAnswerFunction([&](CDialog& d) {
            auto* list = static_cast<CVideoImportCategoryDialog&>(d).List();
            for (int r = 0; r < list->topLevelItemCount(); ++r)
                listed << list->topLevelItem(r)->text(1) + QString("/%1").arg(list->topLevelItem(r)->childCount());
            // The check box stays in view after the tree's indentation.
            listed << QString::number(list->columnWidth(0) >= list->indentation()
                                      + list->style()->pixelMetric(QStyle::PM_IndicatorWidth));
            check(list, {"Music", "NEWS"});
            return IDOK;
        });
        // Twice: the second import of the same names must not give duplicate names.
        for (int run = 0; run < 2; ++run) {
            CVideoImportCategoryDialog dialog(file, nullptr);
            QCOMPARE(dialog.DoModal(), INT_PTR(IDOK));
        }
        // Only the first run's four entries are checked: three rows with their site counts, and
        // the column-width flag.
        QCOMPARE(listed.mid(0, 4), QStringList({"Music/2", "NEWS/1", "Other/1", "1"}));
        QCOMPARE(VideoCategoryNames(), QStringList({"music", "News", "Music (copy)", "NEWS (copy)", "Music (copy 2)",
                                                    "NEWS (copy 2)"}));
        // Index 2 is the first "Music (copy)", which holds both sites of the merged category.
        QCOMPARE(g_VideoCategories[2].arrTitles, QStringList({"A", "B"}));
        QCOMPARE(g_nVideoCategories, 6);
    }

    // The row with the keyboard in the export list draws no empty frame beside its check box.
    void exportRowShowsNoBoxBesideItsCheck()
    {
        AppendVideoCategory(category("Music", 1));
        CDialogResponder dialogs;
        QImage shot;
        QRect besideCheck;
        QPoint rowEnd;
        dialogs.setAnswerFunction([&](CDialog& d) {
            QTreeWidget* list = static_cast<CVideoImportCategoryDialog&>(d).List();
            // The list is shown and the test waits until it is exposed, because grab() needs a
            // drawn window. If it never appears, the check on shot fails.
            d.show();
            if (!QTest::qWaitForWindowExposed(&d))
                return IDCANCEL;
            // Wide, so the room right of the box is plain to see.
            list->setColumnWidth(0, 60);
            list->setFocus(Qt::TabFocusReason);
            list->setCurrentItem(list->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
            const QRect row = list->visualItemRect(list->topLevelItem(0));
            const int indicator = list->style()->pixelMetric(QStyle::PM_IndicatorWidth);
            // The strip starts 8 pixels past the check box's width inside column 0 and ends 4
            // pixels before column 1. It is one pixel high, through the row's middle.
            const int left = list->header()->sectionViewportPosition(0) + indicator + 8;
            besideCheck = QRect(left, row.center().y(), list->header()->sectionViewportPosition(1) - 4 - left, 1);
            rowEnd = QPoint(row.right() - 4, row.center().y());
            shot = list->viewport()->grab().toImage();
            return IDCANCEL;
        });
        // The export form of the dialog, which lists the table's categories.
        CVideoImportCategoryDialog dialog(false);
        dialog.DoModal();
        QVERIFY(!shot.isNull());
        QVERIFY(besideCheck.width() > 10);
        // The room right of the box looks as the row's far end does: no frame of its own.
        const qreal scale = shot.devicePixelRatio();
        const QColor end = shot.pixelColor(rowEnd * scale);
        for (int x = besideCheck.left(); x <= besideCheck.right(); ++x)
            QCOMPARE(shot.pixelColor(QPoint(int(x * scale), int(besideCheck.top() * scale))), end);
    }

    void importNothingChecked()
    {
        // The open call gets a file that does not exist, and the save call gets no path.
        SetVideoFileChooserForTests([](bool save, QWidget*, const QString&) {
            return save ? QString() : TestEnvDir() + "/missing.seq";
        });
        AppendVideoCategory(category("Music", 1));
        CDialogResponder dialogs;
        // Answers OK without ticking anything, so the table must keep just "Music".
        dialogs.queueAnswer(IDOK);
        CVideoImportCategoryDialog dialog(true);
        QCOMPARE(dialog.DoModal(), INT_PTR(IDOK));
        QCOMPARE(VideoCategoryNames(), QStringList({"Music"}));
    }

    // The file dialog opens in the user's home (a fresh profile has no documents folder), never
    // in the program's working folder.
    void importCancelledFileChoice()
    {
        QString start;
        SetVideoFileChooserForTests([&](bool, QWidget*, const QString& folder) {
            start = folder;
            return QString();
        });
        CDialogResponder dialogs;
        CVideoImportCategoryDialog dialog(true);
        QCOMPARE(dialog.DoModal(), INT_PTR(IDCANCEL));
        // No dialog template was shown: cancelling the file choice ends the import before the list
        // dialog opens.
        QVERIFY(dialogs.templates().isEmpty());
        QCOMPARE(start, QDir::homePath());
        // Makes sure the home folder and the working folder differ here, or the check on start
        // could not tell them apart.
        QVERIFY(QDir::homePath() != QDir::currentPath());
    }

    void importIntoFullTableRefused()
    {
        // Table entries 0 to 98 are used, which leaves one free slot.
        for (int j = 0; j < 99; ++j)
            AppendVideoCategory(category(QString("C%1").arg(j), 1));
        QTemporaryDir dir;
        const QString file = dir.filePath("in.seq");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[VideoSearch]\r\nM0=X\r\nT0=A\r\nA0=http://a.example/%s\r\nM1=Y\r\nT1=B\r\nA1=http://b.example/%s\r\n");
        }
        CMessageBoxResponder boxes;
        CDialogResponder dialogs;
        dialogs.setAnswerFunction([&](CDialog& d) {
            check(static_cast<CVideoImportCategoryDialog&>(d).List(), {"X", "Y"});
            return IDOK;
        });
        CVideoImportCategoryDialog dialog(file, nullptr);
        dialog.DoModal();
        // X takes the last slot, and Y is refused with one message box that names it.
        QCOMPARE(g_nVideoCategories, 100);
        QCOMPARE(g_VideoCategories[99].strName, QString("X"));
        QCOMPARE(boxes.count(), 1);
        QVERIFY(boxes.last().text.contains("Y"));
    }

    void exportRoundTrip()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("My Video Sites.seq");
        // The target is first filled with an old key, so the checks below prove that the export
        // replaced it.
        QFile::remove(target);
        {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("[VideoSearch]\r\nM9=Old\r\n");
        }
        QString startFolder;
        SetVideoFileChooserForTests([&](bool save, QWidget*, const QString& start) {
            startFolder = start;
            // A path is returned only for a save, so the later import by path never depends on
            // this chooser.
            return save ? target : QString();
        });
        AppendVideoCategory(category("Музыка", 2));
        AppendVideoCategory(category("Skip", 1));
        AppendVideoCategory(category("News", 3));
        CDialogResponder dialogs;
        dialogs.setAnswerFunction([&](CDialog& d) {
            check(static_cast<CVideoImportCategoryDialog&>(d).List(), {"Музыка", "News"});
            return IDOK;
        });
        CVideoImportCategoryDialog exporter(false);
        QCOMPARE(exporter.DoModal(), INT_PTR(IDOK));
        QCOMPARE(exporter.ExportedPath(), target);
        QVERIFY(!startFolder.isEmpty());

        VIDEO_CATEGORY table[kVideoCategoryCount];
        // Reads back 2 categories, Музыка and News, equal to table entries 0 and 2. Skip was not
        // ticked.
        QCOMPARE(ReadVideoCatalogue(target, table), 2);
        QCOMPARE(table[0], g_VideoCategories[0]);
        QCOMPARE(table[1], g_VideoCategories[2]);
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        // Two sites plus three sites are written as keys 0 to 4, so M4 is News's last site and no
        // M5 exists.
        QVERIFY(text.contains("M4=News"));
        QVERIFY(!text.contains("M5="));
        QVERIFY(!text.contains("Old"));

        // And back in: the names clash with the catalogue, so they come in as copies.
        dialogs.setAnswerFunction([&](CDialog& d) {
            check(static_cast<CVideoImportCategoryDialog&>(d).List(), {"Музыка", "News"});
            return IDOK;
        });
        CVideoImportCategoryDialog importer(target, nullptr);
        QCOMPARE(importer.DoModal(), INT_PTR(IDOK));
        QCOMPARE(VideoCategoryNames(), QStringList({"Музыка", "Skip", "News", "Музыка (copy)", "News (copy)"}));
        // Index 4 is "News (copy)", whose search strings must equal those of the original News.
        QCOMPARE(g_VideoCategories[4].arrSearchStrings, g_VideoCategories[2].arrSearchStrings);
    }

    void exportCancelledWritesNothing()
    {
        SetVideoFileChooserForTests([](bool, QWidget*, const QString&) { return QString(); });
        AppendVideoCategory(category("Music", 1));
        CDialogResponder dialogs;
        dialogs.setAnswerFunction([&](CDialog& d) {
            check(static_cast<CVideoImportCategoryDialog&>(d).List(), {"Music"});
            return IDOK;
        });
        CVideoImportCategoryDialog exporter(false);
        // Cancelling the save choice still ends the dialog with IDOK, but records no exported
        // path.
        QCOMPARE(exporter.DoModal(), INT_PTR(IDOK));
        QVERIFY(exporter.ExportedPath().isEmpty());
    }

private:
    static QString TestEnvDir() { return orvtest::TestEnvironment::instance()->root(); }
};

ORV_TEST_MAIN(TestVideoDialogs)
#include "tst_videodialogs.moc"
