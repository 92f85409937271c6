// The main frame's control factory and the encoding popup.

#include "MainFrameFixture.h"

#include "TestEnvironment.h"

#include "navigation/ComboBoxFind.h"
#include "navigation/ComboBoxSearch.h"
#include "navigation/ComboBoxURL.h"
#include "navigation/FavoriteControls.h"
#include "navigation/ListControls.h"
#include "platform/os/KnownFolders.h"
#include "videoview/ComboBoxSearchVideo.h"
#include "videoview/VideoControls.h"

#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/ComboBoxControl.h"
#include "platform/toolkit/ImageManager.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace mainframe_test;
using orv::toolkit::BarKind;
using orv::toolkit::CommandBar;
using orv::toolkit::Control;
using orv::toolkit::ControlCreation;
using orv::toolkit::ControlType;

namespace {

// Returns the name of the first class in this chain that the control casts to, "toolkit" for any
// other non-null control and an empty string for null, since qobject_cast yields null on a null
// pointer. The checks run in a fixed order and the first match wins. That is why CComboBoxURLVideo
// is tried before CComboBoxURL: a control passing both casts is reported by the earlier name.
QString standsFor(const Control* control)
{
    if (qobject_cast<const CControlUrls*>(control))
        return QStringLiteral("CControlUrls");
    if (qobject_cast<const CControlBin*>(control))
        return QStringLiteral("CControlBin");
    if (qobject_cast<const CControlSkins*>(control))
        return QStringLiteral("CControlSkins");
    if (qobject_cast<const CControlFavoriteFolder*>(control))
        return QStringLiteral("CControlFavoriteFolder");
    if (qobject_cast<const CComboBoxURLVideo*>(control))
        return QStringLiteral("CComboBoxURLVideo");
    if (qobject_cast<const CComboBoxURL*>(control))
        return QStringLiteral("CComboBoxURL");
    if (qobject_cast<const CComboBoxSearch*>(control))
        return QStringLiteral("CComboBoxSearch");
    if (qobject_cast<const CComboBoxFind*>(control))
        return QStringLiteral("CComboBoxFind");
    if (qobject_cast<const CComboBoxSearchVideo*>(control))
        return QStringLiteral("CComboBoxSearchVideo");
    if (qobject_cast<const CControlVideo*>(control))
        return QStringLiteral("CControlVideo");
    if (qobject_cast<const CControlVideoNav*>(control))
        return QStringLiteral("CControlVideoNav");
    // This fallback separates plain toolkit controls from "no control at all", matching the tk and
    // none values used in the table rows.
    return control ? QStringLiteral("toolkit") : QString();
}

} // namespace

class TestMainFrameControls : public QObject
{
    Q_OBJECT

private:
    // Asks the factory for a control as a bar of that kind and id would.
    int create(CMainFrame& frame, BarKind kind, int barId, int id, ControlCreation& record)
    {
        // Each call replaces the previous probe bar and destroys it. record.bar points at this
        // bar, so it must stay alive until the next create call or until the test object is
        // destroyed.
        m_bar.reset(new CommandBar(kind, QStringLiteral("probe"), barId));
        record.id = id;
        // Only the ToolBar kind counts as a toolbar; Popup requests arrive with toolBar false.
        record.toolBar = kind == BarKind::ToolBar;
        record.bar = m_bar.get();
        // The factory's return value is what the answer column compares against: 1 where the frame
        // handled the id and 0 where it left the record alone.
        return frame.OnCreateControl(record);
    }
    // Owns the bar passed in the most recent request.
    std::unique_ptr<CommandBar> m_bar;

private slots:
    void initTestCase()
    {
        app();
    }

    void factoryTable_data()
    {
        // Only 0 maps to BarKind::ToolBar (see factoryTable); any other value becomes Popup.
        QTest::addColumn<int>("kind"); // 0 toolbar, 1 menu popup
        QTest::addColumn<int>("barId");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("type");
        // Compared with control->style() when a control is made, otherwise with record.buttonStyle
        // when the answer is 1.
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("made"); // class made by the factory, empty when none
        // width and flags are checked only when the factory actually hands back a control.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("enabled");

        // The enum values are stored as ints so every row fits the int columns; factoryTable
        // converts back with int(type) before comparing.
        const int button = int(ControlType::Button);
        const int split = int(ControlType::SplitButtonPopup);
        const int buttonPopup = int(ControlType::ButtonPopup);
        const int combo = int(ControlType::ComboBox);
        const int edit = int(ControlType::Edit);
        // An empty string is what standsFor returns for a null control, so rows with none expect
        // the factory to create nothing.
        const QString none;
        const QString tk = QStringLiteral("toolkit");
        // Any bar.
        QTest::newRow("32854 menu") << 1 << 0 << 32854 << 1 << button << 0 << QStringLiteral("CControlUrls") << 0 << 0 << false << true;
        // The same id on a toolbar yields the same class as in the menu row above, still
        // invisible.
        QTest::newRow("32854 toolbar") << 0 << 185 << 32854 << 1 << button << 0 << QStringLiteral("CControlUrls") << 0 << 0 << false << true;
        QTest::newRow("57548") << 1 << 0 << 57548 << 1 << button << 0 << QStringLiteral("CControlVideo") << 0 << 0 << false << true;
        QTest::newRow("57549") << 0 << 185 << 57549 << 1 << button << 0 << QStringLiteral("CControlVideo") << 0 << 0 << false << true;
        QTest::newRow("57585") << 1 << 0 << 57585 << 1 << button << 0 << QStringLiteral("CControlVideoNav") << 0 << 0 << false << true;
        // Appearance.
        for (int id : {4010, 700, 701})
            QTest::addRow("%d on 126", id) << 0 << 126 << id << 1 << split << 1 << none << 0 << 0 << true << true;
        // 4010 is treated as a split button only on bar 126. On bar 2 the factory returns 0 and
        // the record keeps its default Button type.
        QTest::newRow("4010 on 2") << 0 << 2 << 4010 << 0 << button << 0 << none << 0 << 0 << true << true;
        // Recently closed tabs.
        QTest::newRow("57041 on 2") << 0 << 2 << 57041 << 1 << buttonPopup << 0 << tk << 20 << 8 << true << true;
        // 57041 is handled on bars 2 and 191 but not on bar 185 (next row).
        QTest::newRow("57041 on 191") << 0 << 191 << 57041 << 1 << buttonPopup << 0 << tk << 20 << 8 << true << true;
        QTest::newRow("57041 on 185") << 0 << 185 << 57041 << 0 << button << 0 << none << 0 << 0 << true << true;
        // Navigate split buttons.
        for (int id : {140, 57584, 57901, 34019})
            QTest::addRow("%d on 185", id) << 0 << 185 << id << 1 << split << 0 << none << 0 << 0 << true << true;
        // Pane toggles hidden on the Standard bar.
        for (int id : {32786, 32795, 32797, 32798})
            QTest::addRow("%d on 2", id) << 0 << 2 << id << 1 << button << 0 << tk << 0 << 0 << false << true;
        // The pane toggles are handled only on bar 2; elsewhere the answer is 0.
        QTest::newRow("32786 on 185") << 0 << 185 << 32786 << 0 << button << 0 << none << 0 << 0 << true << true;
        QTest::newRow("32811") << 0 << 185 << 32811 << 1 << button << 2 << tk << 36 << 0 << true << true;
        QTest::newRow("32776") << 0 << 185 << 32776 << 1 << combo << 0 << QStringLiteral("CComboBoxURL") << 150 << 32 << true << true;
        QTest::newRow("57579") << 0 << 185 << 57579 << 1 << combo << 0 << QStringLiteral("CComboBoxURLVideo") << 268 << 8 << true << true;
        QTest::newRow("32775") << 0 << 185 << 32775 << 1 << combo << 5 << QStringLiteral("CComboBoxSearch") << 260 << 8 << true << true;
        QTest::newRow("57578") << 0 << 185 << 57578 << 1 << combo << 5 << QStringLiteral("CComboBoxSearchVideo") << 320 << 40 << true << true;
        // 32776 becomes a URL combo only on bar 185; on bar 2 it is left to the default.
        QTest::newRow("32776 on 2") << 0 << 2 << 32776 << 0 << button << 0 << none << 0 << 0 << true << true;
        QTest::newRow("32773") << 0 << 2 << 32773 << 1 << buttonPopup << 0 << tk << 0 << 8 << true << true;
        // Find bar.
        QTest::newRow("49146") << 0 << 190 << 49146 << 1 << button << 2 << tk << 0 << 0 << true << true;
        // Style -1 together with enabled false: these find-bar controls start visible but
        // disabled.
        QTest::newRow("56004") << 0 << 190 << 56004 << 1 << button << -1 << tk << 0 << 0 << true << false;
        QTest::newRow("49138") << 0 << 190 << 49138 << 1 << edit << 1 << QStringLiteral("CComboBoxFind") << 150 << 8 << true << true;
        QTest::newRow("49139") << 0 << 190 << 49139 << 1 << button << 3 << tk << 0 << 0 << true << true;
        QTest::newRow("49142") << 0 << 190 << 49142 << 1 << button << 1 << tk << 0 << 0 << true << true;
        QTest::newRow("56005") << 0 << 190 << 56005 << 1 << button << -1 << tk << 0 << 0 << true << false;
        // This row is invisible, so its enabled value is never checked.
        QTest::newRow("56003") << 0 << 190 << 56003 << 1 << button << 3 << tk << 0 << 0 << false << true;
        QTest::newRow("49139 on 185") << 0 << 185 << 49139 << 0 << button << 0 << none << 0 << 0 << true << true;
        // Menus.
        QTest::newRow("32815 menu") << 1 << 0 << 32815 << 1 << button << 0 << QStringLiteral("CControlFavoriteFolder") << 0 << 0 << false << true;
        QTest::newRow("49031 menu") << 1 << 0 << 49031 << 1 << button << 0 << QStringLiteral("CControlSkins") << 0 << 0 << false << true;
        QTest::newRow("32815 toolbar") << 0 << 2 << 32815 << 0 << button << 0 << none << 0 << 0 << true << true;
        // 32776 in a menu is not handled, although it is handled on toolbar 185.
        QTest::newRow("32776 menu") << 1 << 0 << 32776 << 0 << button << 0 << none << 0 << 0 << true << true;
        // An id with no rule returns 0 and creates nothing.
        QTest::newRow("other") << 1 << 0 << 57602 << 0 << button << 0 << none << 0 << 0 << true << true;
    }

    void factoryTable()
    {
        QFETCH(int, kind);
        QFETCH(int, barId);
        QFETCH(int, id);
        QFETCH(int, answer);
        QFETCH(int, type);
        QFETCH(int, style);
        QFETCH(QString, made);
        QFETCH(int, width);
        QFETCH(int, flags);
        QFETCH(bool, visible);
        QFETCH(bool, enabled);

        // A fresh frame for each row, so no state from earlier rows leaks into the factory.
        CMainFrame frame;
        ControlCreation record;
        QCOMPARE(create(frame, kind == 0 ? BarKind::ToolBar : BarKind::Popup, barId, id, record), answer);
        // Takes ownership of whatever the factory created, so it is deleted at the end of the row;
        // the pointer is null when nothing was made.
        std::unique_ptr<Control> control(record.control);
        QCOMPARE(standsFor(control.get()), made);
        if (control) {
            QCOMPARE(control->id(), id);
            QCOMPARE(int(control->type()), type);
            QCOMPARE(control->style(), style);
            QCOMPARE(control->width(), width);
            QCOMPARE(control->flags(), flags);
            QCOMPARE(control->isVisible(), visible);
            // A hidden action always reads as disabled.
            if (visible)
                QCOMPARE(control->isEnabled(), enabled);
        } else if (answer) {
            // The answer is 1 but no control was made, so the factory only adjusted the record.
            // For example, "4010 on 126" must leave type SplitButtonPopup and buttonStyle 1 in it.
            QCOMPARE(int(record.type), type);
            QCOMPARE(record.buttonStyle, style);
        }
    }

    void popupContents()
    {
        CMainFrame frame;
        ControlCreation record;
        // 57041 on bar 2 gives a popup button whose popup bar holds exactly one CControlBin.
        QCOMPARE(create(frame, BarKind::ToolBar, 2, 57041, record), 1);
        std::unique_ptr<Control> bin(record.control);
        QCOMPARE(bin->popupBar()->controlCount(), 1);
        QCOMPARE(standsFor(bin->popupBar()->controlAt(0)), QStringLiteral("CControlBin"));

        ControlCreation favorites;
        // 32773 on bar 2 gives a popup holding a single 32815 entry, the same id that makes
        // CControlFavoriteFolder in a menu.
        QCOMPARE(create(frame, BarKind::ToolBar, 2, 32773, favorites), 1);
        std::unique_ptr<Control> folder(favorites.control);
        QCOMPARE(folder->popupBar()->controlCount(), 1);
        QCOMPARE(folder->popupBar()->controlAt(0)->id(), 32815);
        QCOMPARE(standsFor(folder->popupBar()->controlAt(0)), QStringLiteral("CControlFavoriteFolder"));
        // It lists the Favorites folder, as the root of the lists.
        auto* list = qobject_cast<CControlFavoriteFolder*>(folder->popupBar()->controlAt(0));
        // m_strRootDir is stored without the trailing slash that favoritesFolder() returns, hence
        // the appended '/'.
        QCOMPARE(list->m_strRootDir + QLatin1Char('/'), orv::os::favoritesFolder());
        QVERIFY(list->m_bRoot);
    }

    void findBarCaptions()
    {
        CMainFrame frame;
        // LoadFrame builds the bars, so m_pFindBar exists only after this call.
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        // Captions keep their & mnemonic markers, so the comparison includes them.
        const QList<QPair<int, QString>> captions = {
            {49139, QStringLiteral("&Next")},         {49140, QStringLiteral("&Previous")},
            {49141, QStringLiteral("Hi&ghlight all")}, {49142, QStringLiteral("&Match case")},
            {49143, QStringLiteral("Wh&ole word")},   {49144, QStringLiteral("Instant &search")},
            {49145, QStringLiteral("&Clear selection")}};
        for (const auto& [id, caption] : captions)
            QCOMPARE(frame.m_pFindBar->findControl(id)->caption(), caption);
        // 49138 on the loaded find bar is the CComboBoxFind, the same class the factory row for
        // 49138 expects.
        QVERIFY(qobject_cast<CComboBoxFind*>(frame.m_pFindBar->findControl(49138)));
    }

    void encodingPopup_data()
    {
        // Raw bytes written as Encoding.ini. An empty value means the file is left absent.
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("items"); // "-" before an entry that begins a group
        // Expected contents of g_Encodings after creation. "Auto Select" adds no name here.
        QTest::addColumn<QStringList>("names");

        QTest::newRow("missing") << QByteArray() << QStringList() << QStringList();
        QTest::newRow("empty section") << QByteArray("[Encoding]\r\n") << QStringList() << QStringList();
        // CRLF endings are accepted. The first real entry after Auto Select starts a group. The
        // "-" value on line2 adds no item but makes the following entry begin a group. Spaces
        // around " koi8-r " and its caption are trimmed.
        QTest::newRow("two groups")
            << QByteArray("[Encoding]\r\nline0=utf-8, Unicode (UTF-8)\r\nline1=windows-1252,Western European\r\n"
                          "line2=-\r\nline3= koi8-r , Cyrillic (KOI8-R) \r\n")
            << QStringList{QStringLiteral("Auto Select"), QStringLiteral("-Unicode (UTF-8)"),
                           QStringLiteral("Western European"), QStringLiteral("-Cyrillic (KOI8-R)")}
            << QStringList{QStringLiteral("utf-8"), QStringLiteral("windows-1252"), QStringLiteral("koi8-r")};
        // line0 to line2 add nothing: a bare word, an empty name and an empty caption. line4 is
        // absent, so reading stops there and line5 never appears.
        QTest::newRow("leading separator and broken rows")
            << QByteArray("[Encoding]\nline0=sep\nline1=,No name\nline2=big5,\nline3=big5,Chinese Traditional\n"
                          "line5=gb2312,after the gap\n")
            << QStringList{QStringLiteral("Auto Select"), QStringLiteral("-Chinese Traditional")}
            << QStringList{QStringLiteral("big5")};
        // The empty value on line1 ends reading, so big5 is never loaded.
        QTest::newRow("stops at empty value")
            << QByteArray("[Encoding]\nline0=utf-8,Unicode\nline1=\nline2=big5,Chinese\n")
            << QStringList{QStringLiteral("Auto Select"), QStringLiteral("-Unicode")} << QStringList{QStringLiteral("utf-8")};
    }

    void encodingPopup()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, items);
        QFETCH(QStringList, names);
        // The file is removed first so a file left by an earlier row cannot affect rows whose ini
        // is empty.
        const QString path = orvtest::TestEnvironment::instance()->appDataFolder() + QStringLiteral("/Config/Encoding.ini");
        QFile::remove(path);
        if (!ini.isEmpty())
            QVERIFY(mainframe_test::writeEncodingList(ini));

        CMainFrame frame;
        // The same frame is asked twice, once per bar kind. Because g_Encodings must still equal
        // names after the second request, the names are rebuilt rather than appended.
        for (BarKind kind : {BarKind::ToolBar, BarKind::Popup}) {
            ControlCreation record;
            QCOMPARE(create(frame, kind, kind == BarKind::ToolBar ? 2 : 0, 144, record), 1);
            std::unique_ptr<Control> control(record.control);
            QVERIFY(control->popupBar());
            QStringList shown;
            QList<int> ids;
            for (const Control* item : control->popupBar()->controls()) {
                // Rebuilds the "-"-prefixed form used in the items column from each entry's
                // beginGroup flag.
                shown << (item->beginGroup() ? QStringLiteral("-") : QString()) + item->caption();
                ids << item->id();
            }
            QCOMPARE(shown, items);
            QCOMPARE(g_Encodings, names);
            // Hidden when empty; on a toolbar also kept out of sight until customised.
            QCOMPARE(bool(control->hideFlags() & orv::toolkit::HideGeneric), items.isEmpty());
            // HideCustomize is set only for the toolbar variant; the menu popup leaves it clear.
            QCOMPARE(bool(control->hideFlags() & orv::toolkit::HideCustomize), kind == BarKind::ToolBar);
            if (!items.isEmpty()) {
                // Ids are consecutive from 8192 with Auto Select first, and separators take no id.
                // For example, the "two groups" row gives 8192 to 8195 for four items even though
                // its ini has four lines including a "-".
                QCOMPARE(ids.first(), 8192);
                for (int i = 1; i < ids.size(); ++i)
                    QCOMPARE(ids.at(i), 8192 + i);
                // flags is checked only when at least one entry exists.
                QCOMPARE(control->flags(), 8);
            }
            // The toolbar request yields a ButtonPopup and the menu request a plain Popup.
            QCOMPARE(control->type(), kind == BarKind::ToolBar ? ControlType::ButtonPopup : ControlType::Popup);
        }
    }

    void iconsRegistered()
    {
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        // The image manager belongs to the frame's command bars and is populated by LoadFrame.
        orv::toolkit::ImageManager* images = frame.GetCommandBars()->imageManager();
        // A theme icon, one of our own, and a pane toggle.
        for (int id : {139, 57545, 34018, 45277})
            QVERIFY2(!images->icon(id, 16).isNull(), qPrintable(QString::number(id)));
        // Beyond registration, the navigate bar's control 139 must actually carry that icon.
        QVERIFY(!frame.m_pNavigateBar->findControl(139)->icon().isNull());
    }
};

ORV_TEST_MAIN(TestMainFrameControls)
#include "tst_mainframe_controls.moc"
