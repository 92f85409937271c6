// The Updates options page: settings into the controls and back, the choices enabled only with
// automatic checking, the history list, and its drawing.

#include "updates/PT_UpdaterSettings.h"

#include "settings/FrameSettings.h"

#include "TestEnvironment.h"

#include "platform/framework/Wnd.h"
#include "platform/registry/AppProfile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Looks up a child control by its id and casts it. The result is null if there is no such control
// or it is not a button.
QAbstractButton* button(const QWidget& page, int id)
{
    return qobject_cast<QAbstractButton*>(GetDlgItem(&page, id));
}

// A QVERIFY failure inside this void helper only returns from the helper. The test slot then goes
// on running, with the failure already recorded.
void click(QAbstractButton* b)
{
    QVERIFY(b);
    // Clicking 4 pixels in from the left at mid-height lands on the indicator, which check and
    // radio buttons count as a hit.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
}

} // namespace

class TestUpdaterSettings : public QObject
{
    Q_OBJECT

private:
    // m_dir is shared by all slots. m_count gives each history file a new name: h0.log, h1.log and
    // so on.
    QTemporaryDir m_dir;

    // Writes the given bytes to a fresh file and returns its path. The path is returned even if
    // the file could not be opened.
    QString history(const QByteArray& content)
    {
        const QString path = m_dir.filePath(QStringLiteral("h%1.log").arg(m_count++));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
        return path;
    }
    int m_count = 0;

private slots:
    void pageStart_data()
    {
        QTest::addColumn<int>("check");
        QTest::addColumn<int>("whatToDo");
        QTest::addColumn<int>("alerts");
        QTest::newRow("defaults") << 1 << 0 << 1;
        QTest::newRow("install automatically, checking off") << 0 << 1 << 0;
        QTest::newRow("install automatically, checking on") << 1 << 1 << 1;
        // Any whatToDo other than 1 shows the same state as 0: button 56074 is checked.
        QTest::newRow("other value shows prompt") << 1 << 2 << 1;
    }
    void pageStart()
    {
        QFETCH(int, check);
        QFETCH(int, whatToDo);
        QFETCH(int, alerts);
        // LoadSettings reads these globals, so they are set before the page is built.
        g_Settings.UpdateCheckOnStart = check;
        g_Settings.UpdateWhatToDo = whatToDo;
        g_Settings.DisplayAlerts = alerts;
        CPT_UpdaterSettings page;
        // The history path names a file that does not exist, so the page reads no real history.
        page.m_strHistoryPath = m_dir.filePath("none.log");
        page.LoadSettings();
        QVERIFY(page.OnInitDialog());
        QCOMPARE(button(page, 56073)->isChecked(), check == 1);
        QCOMPARE(button(page, 56076)->isChecked(), alerts == 1);
        // Exactly one of 56075 and 56074 is checked, and it is 56075 only when whatToDo is 1.
        QCOMPARE(button(page, 56075)->isChecked(), whatToDo == 1);
        QCOMPARE(button(page, 56074)->isChecked(), whatToDo != 1);
        // Both choice buttons are enabled only while checking on start (56073) is on.
        QCOMPARE(button(page, 56074)->isEnabled(), check == 1);
        QCOMPARE(button(page, 56075)->isEnabled(), check == 1);
        auto* version = qobject_cast<QLineEdit*>(GetDlgItem(&page, 56049));
        QVERIFY(version);
        // The version shown in control 56049 is the page's m_strVersion, which must not be empty.
        QCOMPARE(version->text(), page.m_strVersion);
        QVERIFY(!page.m_strVersion.isEmpty());
    }

    // The user unchecks automatic checking, picks automatic install, turns alerts off and
    // presses OK: the settings and both profile names follow.
    void userChangesAndOk()
    {
        g_Settings.UpdateCheckOnStart = 1;
        g_Settings.UpdateWhatToDo = 0;
        g_Settings.DisplayAlerts = 1;
        CPT_UpdaterSettings page;
        page.m_strHistoryPath = m_dir.filePath("none.log");
        page.LoadSettings();
        page.OnInitDialog();
        page.show();
        // The window must be exposed before simulated mouse clicks reach its buttons.
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        // Each click updates m_nWhatToDo at once and unchecks the other choice, so the two act as
        // a radio pair.
        click(button(page, 56075));
        QCOMPARE(page.m_nWhatToDo, 1);
        QVERIFY(!button(page, 56074)->isChecked());
        click(button(page, 56074));
        QCOMPARE(page.m_nWhatToDo, 0);
        QVERIFY(!button(page, 56075)->isChecked());
        // Automatic install is picked again before checking is turned off. Disabling the buttons
        // keeps that choice, and it is stored as 1.
        click(button(page, 56075));
        // Unchecking automatic checking clears m_bAutoCheck right away and disables both choices.
        click(button(page, 56073));
        QCOMPARE(page.m_bAutoCheck, 0);
        QVERIFY(!button(page, 56074)->isEnabled());
        QVERIFY(!button(page, 56075)->isEnabled());
        click(button(page, 56076));
        // Alerts are read only at OK.
        QCOMPARE(page.m_bAlerts, 1);

        // OnOK collects the controls, including the alerts box, into the members. StoreSettings
        // then copies the members into g_Settings, so the two must run in this order.
        page.OnOK();
        page.StoreSettings();
        QCOMPARE(g_Settings.UpdateCheckOnStart, 0);
        QCOMPARE(g_Settings.UpdateWhatToDo, 1);
        QCOMPARE(g_Settings.DisplayAlerts, 0);

        // Saving writes each setting under the MainFrame section of this profile.
        CAppProfile profile(QStringLiteral("Orvella"));
        profile.SetRegistryKey(QStringLiteral("Fennick\\Orvella\\3.2"));
        SaveFrameSettingValues(profile, g_Settings);
        // The default of 7 would show up if either name had not been written. Both names must hold
        // 0.
        for (const char* name : {"UpdateCheckOnStart", "bUpdateCheckOnStart"})
            QCOMPARE(profile.GetProfileInt(QStringLiteral("MainFrame"), QString::fromLatin1(name), 7), 0u);
        // Loading into a fresh FrameSettings gives back the same three values.
        FrameSettings loaded;
        LoadFrameSettingValues(profile, loaded);
        QCOMPARE(loaded.UpdateCheckOnStart, 0);
        QCOMPARE(loaded.UpdateWhatToDo, 1);
        QCOMPARE(loaded.DisplayAlerts, 0);
    }

    void cancelLeavesSettings()
    {
        g_Settings.UpdateCheckOnStart = 1;
        CPT_UpdaterSettings page;
        page.m_strHistoryPath = m_dir.filePath("none.log");
        page.LoadSettings();
        page.OnInitDialog();
        // Neither the programmatic click nor OnCancel writes g_Settings.
        button(page, 56073)->click();
        page.OnCancel();
        QCOMPARE(g_Settings.UpdateCheckOnStart, 1);
    }

    void historyList_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("second");
        QTest::newRow("two records") << QByteArray("A|a|Installed on:1|Status ok\r\nB|b|Installed on:2|Status ok\r\n")
                                     << QStringList{"A", "B"} << QStringList{"B", "b", "Installed on:2", "Status ok"};
        QTest::newRow("empty description kept in place") << QByteArray("A|||\r\nB||I|S\r\n") << QStringList{"A", "B"}
                                                         << QStringList{"B", "", "I", "S"};
        // Empty content means the missing file is used, which gives no rows. The empty second list
        // skips the record check.
        QTest::newRow("no file") << QByteArray() << QStringList{} << QStringList{};
    }
    void historyList()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, names);
        QFETCH(QStringList, second);
        CPT_UpdaterSettings page;
        // Each case with content gets its own file through history().
        page.m_strHistoryPath = content.isEmpty() ? m_dir.filePath("none.log") : history(content);
        page.LoadSettings();
        page.OnInitDialog();
        auto* list = qobject_cast<QListWidget*>(GetDlgItem(&page, 41027));
        QVERIFY(list);
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown << list->item(i)->text();
        QCOMPARE(shown, names);
        if (!second.isEmpty())
            QCOMPARE(list->item(1)->data(CUpdateHistoryDelegate::RecordRole).toStringList(), second);
        // Started again, the page reads the file anew rather than adding to its list.
        page.OnInitDialog();
        // The count after the second OnInitDialog equals the first, so the list was rebuilt and
        // not added to.
        QCOMPARE(list->count(), names.size());
    }

    // One item drawn: 65 pixels high, description in dark red on the second line, grey line at 64.
    void drawing()
    {
        QListWidget list;
        CUpdateHistoryDelegate delegate;
        // The record is stored under RecordRole as the four fields, while the item text is only
        // the name.
        auto* item = new QListWidgetItem(QStringLiteral("Name"), &list);
        item->setData(CUpdateHistoryDelegate::RecordRole, QStringList{"Name", "WWWWWWWW", "Installed", "Status"});
        // The second item has no record data, to check how such an item is drawn.
        new QListWidgetItem(QStringLiteral("   "), &list);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 300, 65);
        option.palette = list.palette();
        // The size hint for a record row is 65 pixels high.
        QCOMPARE(delegate.sizeHint(option, list.model()->index(0, 0)).height(), 65);

        // A white image the size of option.rect shows exactly which pixels the delegate paints.
        QImage image(300, 65, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            delegate.paint(&painter, option, list.model()->index(0, 0));
        }
        // Rows 16 to 31, the second text line, are scanned for any pixel of exactly (192, 0, 0).
        // The Ws give a long stroke of ink to find.
        bool red = false;
        for (int y = 16; y < 32 && !red; ++y)
            for (int x = 5; x < 120 && !red; ++x)
                red = image.pixelColor(x, y) == QColor(192, 0, 0);
        QVERIFY(red);
        // The separator at y 64 is grey in the middle of the row, but x 2 stays white, so the line
        // does not start at the left edge.
        QCOMPARE(image.pixelColor(150, 64), QColor(192, 192, 192));
        QCOMPARE(image.pixelColor(2, 64), QColor(Qt::white));

        QImage blank(300, 65, QImage::Format_RGB32);
        blank.fill(Qt::white);
        {
            QPainter painter(&blank);
            delegate.paint(&painter, option, list.model()->index(1, 0));
        }
        // An item without a record draws no separator.
        QCOMPARE(blank.pixelColor(150, 64), QColor(Qt::white));
    }
};

ORV_TEST_MAIN(TestUpdaterSettings)
#include "tst_updatersettings.moc"
