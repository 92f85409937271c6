/*
 * Tests the advanced combo box, its drop-down window, the theme loader and the in-cell combo of
 * the list control. ComboFixture builds a CodeWindow parent with a HookedCombo child. The parent
 * appends the notification code of each WM_COMMAND to the combo's `order` list, and the combo's
 * hooks append 100 and 200 to that same list, so one list shows notifications and hook calls
 * interleaved. Drop-down placement and the theme decision are checked through ComputeRect and
 * injected library functions, without showing a window. CellComboFixture covers opening, applying
 * and cancelling the combo inside a CXListCtrl cell.
 */
#include <QtTest>

#include "TestEnvironment.h"
#include "WidgetTestKit.h"
#include "widgets/AdvComboBox.h"
#include "widgets/ThemeLoader.h"
#include "widgets/XCombo.h"
#include "widgets/XListCtrl.h"

#include <QVBoxLayout>

using namespace widgettest;

namespace {

// A combo that counts its two hooks.
class HookedCombo : public CAdvComboBox
{
public:
    using CAdvComboBox::CAdvComboBox;
    int escapes = 0;
    int completes = 0;
    QList<UINT> order; // notification codes and hook calls (100 escape, 200 complete)

protected:
    void OnComboEscape() override { ++escapes; order.append(100); }
    void OnComboComplete() override { ++completes; order.append(200); }
};

// Records the codes a combo sends, in order, into the combo's own list.
class CodeWindow : public RecordingWindow
{
public:
    HookedCombo* combo = nullptr;
    // HIWORD of wParam is the notification code. The message is then forwarded, so RecordingWindow
    // also logs it and `of(WM_COMMAND)` still sees it.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND && combo)
            combo->order.append(HIWORD(wParam));
        return RecordingWindow::WindowProc(message, wParam, lParam);
    }
};

struct ComboFixture
{
    CodeWindow window;
    HookedCombo* combo;

    // `window.combo` is set before Create, so codes sent while creating the combo and adding
    // entries are already captured. The id 1234 is checked in pickWithMouseOrder.
    explicit ComboFixture(const QStringList& entries = {QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")})
    {
        window.resize(300, 200);
        combo = new HookedCombo(&window);
        window.combo = combo;
        combo->Create(CBS_DROPDOWNLIST | WS_CHILD | WS_VISIBLE, CRect(10, 10, 160, 32), &window, 1234);
        for (const QString& entry : entries)
            combo->AddString(entry);
    }

    // Returns false if the window never becomes active or the combo never takes focus. Key clicks
    // in the tests are sent to the combo and need that focus.
    bool show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        combo->setFocus();
        return QTest::qWaitFor([&] { return combo->hasFocus(); });
    }

    // Keeps only the values under 100, which drops the hook markers 100 and 200 and leaves the
    // notification codes.
    QList<UINT> codes() const
    {
        QList<UINT> only;
        for (UINT code : combo->order)
            if (code < 100)
                only.append(code);
        return only;
    }
};

// The pointer moving over a widget with no button held.
void hover(QWidget* widget, const QPoint& at)
{
    // This is a plain move, not a drag. The drop-down list makes the row under the pointer current
    // on such a move, which pickWithMouseOrder relies on before releasing.
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

} // namespace

class TestAdvComboBox : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void placement_data();
    void placement();
    void selectString_data();
    void selectString();
    void emptyComboSelectsNothing();
    void firstOfEqualEntries();
    void entriesFromStringTable();

    void pickWithMouseOrder();
    void escapeClosesDropDown();
    void keysWithDropDownClosed_data();
    void keysWithDropDownClosed();
    void wheelNeedsAFullNotch();
    void dropDownRows();

    void themeDecision_data();
    void themeDecision();
    void themeAnswerKept();
    void themeFallbacks();

    void cellComboApplies_data();
    void cellComboApplies();
    void cellComboEscapeThenFocusLoss();
    void cellComboOpening_data();
    void cellComboOpening();
};

// Runs once, before every test, so pixel checks and painting all use the fixed colours.
void TestAdvComboBox::initTestCase()
{
    useFixedPalette();
}

void TestAdvComboBox::placement_data()
{
    QTest::addColumn<QRect>("combo");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("maxRows");
    QTest::addColumn<int>("widest");
    QTest::addColumn<QRect>("expected");
    // Work area 1000 by 800, rows 16 high, scroll bar and arrow 16.
    QTest::newRow("below, all rows") << QRect(100, 100, 120, 20) << 5 << -1 << 50 << QRect(100, 120, 120, 82);
    // 10 rows of 16 plus 2 gives 162, just as 5 rows give 5 × 16 + 2 = 82 in the row above.
    QTest::newRow("below, ten of thirty") << QRect(100, 100, 120, 20) << 30 << 10 << 50 << QRect(100, 120, 120, 162);
    QTest::newRow("limit above the count is none") << QRect(100, 100, 120, 20) << 5 << 10 << 50 << QRect(100, 120, 120, 82);
    // Below the combo, 800 − 120 = 680 pixels remain, so 100 rows are cut to that height.
    QTest::newRow("cut at the screen bottom") << QRect(100, 100, 120, 20) << 100 << -1 << 50 << QRect(100, 120, 120, 680);
    // With no entries the height falls back to the arrow height of 16.
    QTest::newRow("at least an arrow high") << QRect(100, 100, 120, 20) << 0 << -1 << 50 << QRect(100, 120, 120, 16);
    // Below the combo only 800 − 730 = 70 pixels remain, 4 full rows of 16. So the drop-down goes
    // above, at 710 − 82 = 628.
    QTest::newRow("fewer than 5 rows below: above") << QRect(100, 710, 120, 20) << 5 << -1 << 50 << QRect(100, 628, 120, 82);
    QTest::newRow("above with a limit") << QRect(100, 710, 120, 20) << 30 << 3 << 50 << QRect(100, 660, 120, 50);
    // 100 rows do not fit above either, so the top stops at 0 and the height is the 710 pixels
    // above the combo.
    QTest::newRow("above, not past the top") << QRect(100, 710, 120, 20) << 100 << -1 << 50 << QRect(100, 0, 120, 710);
    // 800 − 720 = 80 is exactly 5 rows, which is enough to stay below. 3 rows give 3 × 16 + 2 =
    // 50.
    QTest::newRow("exactly 5 rows below: below") << QRect(100, 700, 120, 20) << 3 << -1 << 50 << QRect(100, 720, 120, 50);
    // A widest text of 300 gives a width of 324, more than the combo's 120.
    QTest::newRow("wide entries") << QRect(100, 100, 120, 20) << 5 << -1 << 300 << QRect(100, 120, 324, 82);
    // 950 + 120 = 1070 would pass the 1000 edge, so the left edge moves to 1000 − 120 = 880.
    QTest::newRow("moved left at the right edge") << QRect(950, 100, 120, 20) << 5 << -1 << 50 << QRect(880, 120, 120, 82);
}

// ComputeRect is a pure function of DropPlacement, so each row is checked without any window or
// screen.
void TestAdvComboBox::placement()
{
    QFETCH(QRect, combo);
    QFETCH(int, entries);
    QFETCH(int, maxRows);
    QFETCH(int, widest);
    QFETCH(QRect, expected);
    DropPlacement p;
    p.combo = combo;
    p.workArea = QRect(0, 0, 1000, 800);
    p.itemHeight = 16;
    p.entries = entries;
    p.maxRows = maxRows;
    p.widestText = widest;
    p.scrollBarWidth = 16;
    p.arrowHeight = 16;
    QCOMPARE(CDropWnd::ComputeRect(p), expected);
}

// In these rows a selection needs the whole text to match, case included. "ab" does not select
// "abc" or "AB", only "ab" at index 2. A start index makes the search begin after that entry, so
// start 1 finds the second "x" at 2. A start past the count finds nothing.
void TestAdvComboBox::selectString_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("no prefix match") << QStringList{"abc"} << -1 << "ab" << -1;
    QTest::newRow("exact, case matters") << QStringList{"AB", "abc", "ab"} << -1 << "ab" << 2;
    QTest::newRow("from a start") << QStringList{"x", "y", "x"} << 1 << "x" << 2;
    QTest::newRow("start beyond the count") << QStringList{"x"} << 5 << "x" << -1;
}

// The text goes in LPARAM as a QString pointer. In the "from a start" row CB_SELECTSTRING returns
// 2, yet GetCurSel gives indexOf("x") = 0.
void TestAdvComboBox::selectString()
{
    QFETCH(QStringList, entries);
    QFETCH(int, start);
    QFETCH(QString, text);
    QFETCH(int, expected);
    ComboFixture f(entries);
    QCOMPARE(int(f.combo->SendMessage(CB_SELECTSTRING, WPARAM(start), LPARAM(&text))), expected);
    QCOMPARE(f.combo->GetShownText(), expected >= 0 ? entries.at(expected) : QString());
    // The current selection is the first entry with the shown text.
    QCOMPARE(f.combo->GetCurSel(), expected >= 0 ? int(entries.indexOf(entries.at(expected))) : -1);
}

// grab() forces a paint, so the empty shown text is checked after painting too. SetCurSel(-1)
// returns CB_ERR but still clears the shown text.
void TestAdvComboBox::emptyComboSelectsNothing()
{
    ComboFixture f(QStringList{});
    QCOMPARE(f.combo->SetCurSel(0), CB_ERR);
    QCOMPARE(f.combo->SetCurSel(3), CB_ERR);
    // An entry added later is not taken as selected.
    f.combo->AddString(QStringLiteral("later"));
    f.combo->grab();
    QCOMPARE(f.combo->GetShownText(), QString());
    QCOMPARE(f.combo->GetCurSel(), CB_ERR);
    QCOMPARE(f.combo->SetCurSel(1), CB_ERR);
    QCOMPARE(f.combo->SetCurSel(0), 0);
    QCOMPARE(f.combo->GetShownText(), QStringLiteral("later"));
    QCOMPARE(f.combo->SetCurSel(-1), CB_ERR);
    QCOMPARE(f.combo->GetShownText(), QString());
}

// SetCurSel(2) returns 2, yet GetCurSel reports 0 because entry 0 has the same text. GetLBText
// returns the length, 5 for "other". An index past the end or below 0 gives CB_ERR, and so does
// CB_GETTOPINDEX here.
void TestAdvComboBox::firstOfEqualEntries()
{
    ComboFixture f({QStringLiteral("same"), QStringLiteral("other"), QStringLiteral("same")});
    QCOMPARE(f.combo->SetCurSel(2), 2);
    QCOMPARE(f.combo->GetCurSel(), 0);
    QString text;
    QCOMPARE(f.combo->GetLBText(1, text), 5);
    QCOMPARE(text, QStringLiteral("other"));
    QCOMPARE(f.combo->GetLBText(3, text), CB_ERR);
    QCOMPARE(f.combo->GetLBTextLen(-1), CB_ERR);
    QCOMPARE(int(f.combo->SendMessage(CB_GETCOUNT)), 3);
    QCOMPARE(int(f.combo->SendMessage(CB_GETTOPINDEX)), CB_ERR);
    f.combo->SendMessage(CB_RESETCONTENT);
    QCOMPARE(f.combo->GetCount(), 0);
    QCOMPARE(f.combo->GetShownText(), QString());
}

void TestAdvComboBox::entriesFromStringTable()
{
    // Id 0 is no entry of the table: the combo keeps what it has.
    CAdvComboBox combo;
    combo.AddString(QStringLiteral("kept"));
    combo.LoadEntriesFromResource(0);
    QCOMPARE(combo.GetCount(), 1);
}

// Expected order: CBN_SETFOCUS from show(), CBN_DROPDOWN on the click, then on the release
// SELENDOK, CLOSEUP and the selection change, with the complete hook (200) after all of them.
void TestAdvComboBox::pickWithMouseOrder()
{
    ComboFixture f;
    QVERIFY(f.show());
    QTest::mouseClick(f.combo, Qt::LeftButton, {}, QPoint(20, 10));
    QVERIFY(f.combo->IsDropped());
    CDropWnd* drop = f.combo->GetDropWnd();
    QVERIFY(drop);
    QVERIFY(QTest::qWaitForWindowExposed(drop));
    CDropListBox* list = drop->ListBox();
    QCOMPARE(list->count(), 3);
    // The drop-down opens below the combo, at its left edge and at least as wide.
    QCOMPARE(drop->geometry().top(), f.combo->mapToGlobal(QPoint(0, f.combo->height())).y());
    QVERIFY(drop->width() >= f.combo->width());

    const QPoint row1 = list->visualItemRect(list->item(1)).center();
    hover(list->viewport(), row1);
    QCOMPARE(list->currentRow(), 1);
    // A release with no press on the list picks the row the hover made current.
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, row1);
    // QTRY waits, since closing the drop-down and running the hook may happen after the release
    // returns.
    QTRY_VERIFY(!f.combo->GetDropWnd());
    QTRY_COMPARE(f.combo->completes, 1);
    QCOMPARE(f.combo->order, (QList<UINT>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE_CODE, 200}));
    QCOMPARE(f.combo->GetCurSel(), 1);
    QCOMPARE(f.combo->GetShownText(), QStringLiteral("beta"));
    // Every notification carries the control id and the combo.
    const Message first = f.window.of(WM_COMMAND).first();
    QCOMPARE(LOWORD(first.wParam), WORD(1234));
    // The combo is cast to QWidget* because lParam is compared with the address of its QWidget
    // part.
    QCOMPARE(first.lParam, LPARAM(static_cast<QWidget*>(f.combo)));
}

// F4 opens the drop-down and `order` is cleared, so only the codes from Esc are compared. Esc
// while the drop-down is open sends cancel and close-up but does not call the escape hook.
void TestAdvComboBox::escapeClosesDropDown()
{
    ComboFixture f;
    QVERIFY(f.show());
    QTest::keyClick(f.combo, Qt::Key_F4);
    QVERIFY(f.combo->GetDropWnd());
    f.combo->order.clear();
    QTest::keyClick(f.combo, Qt::Key_Escape);
    QVERIFY(!f.combo->GetDropWnd());
    QCOMPARE(f.combo->order, (QList<UINT>{CBN_SELENDCANCEL, CBN_CLOSEUP}));
    QCOMPARE(f.combo->escapes, 0);
    // Esc with the drop-down closed goes to the escape hook, once.
    QTest::keyClick(f.combo, Qt::Key_Escape);
    QCOMPARE(f.combo->escapes, 1);
}

// Entries 0 to 14, with entry 1 disabled. With the drop-down closed, Page Down and Page Up move 10
// and stop at the ends, 10 to 14 and 4 to 0. A move that changes nothing, at the first entry or on
// a letter, sends no notification.
void TestAdvComboBox::keysWithDropDownClosed_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("notified");
    QTest::newRow("down skips the disabled entry") << 0 << int(Qt::Key_Down) << 2 << true;
    QTest::newRow("up skips the disabled entry") << 2 << int(Qt::Key_Up) << 0 << true;
    QTest::newRow("up at the first") << 0 << int(Qt::Key_Up) << 0 << false;
    QTest::newRow("page down ten entries") << 0 << int(Qt::Key_PageDown) << 10 << true;
    QTest::newRow("page down stops at the last") << 10 << int(Qt::Key_PageDown) << 14 << true;
    QTest::newRow("page up stops at the first") << 4 << int(Qt::Key_PageUp) << 0 << true;
    QTest::newRow("a letter changes nothing") << 3 << int(Qt::Key_G) << 3 << false;
}

// `order` is cleared after SetCurSel, so the codes compared come only from the key, and codes()
// drops the hook markers.
void TestAdvComboBox::keysWithDropDownClosed()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, expected);
    QFETCH(bool, notified);
    QStringList entries;
    for (int i = 0; i < 15; ++i)
        entries << QStringLiteral("entry %1").arg(i);
    ComboFixture f(entries);
    f.combo->SetItemDisabled(1, true);
    QVERIFY(f.show());
    f.combo->SetCurSel(start);
    f.combo->order.clear();
    QTest::keyClick(f.combo, Qt::Key(key));
    QCOMPARE(f.combo->GetCurSel(), expected);
    QCOMPARE(f.combo->GetShownText(), entries.at(expected));
    QCOMPARE(f.codes(), notified ? (QList<UINT>{CBN_SELENDOK, CBN_SELCHANGE_CODE}) : QList<UINT>());
    QVERIFY(!f.combo->GetDropWnd());
}

// Wheel deltas add up, and one entry moves per 120. Two steps of −60 make −120 and move down to 1.
// Then +60 and −60 sum to 0 and move nothing. Then +120 moves back up to 0.
void TestAdvComboBox::wheelNeedsAFullNotch()
{
    ComboFixture f;
    QVERIFY(f.show());
    f.combo->SetCurSel(0);
    auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(20, 10), f.combo->mapToGlobal(QPointF(20, 10)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.combo, &event);
    };
    wheel(-60);
    QCOMPARE(f.combo->GetCurSel(), 0);
    wheel(-60);
    QCOMPARE(f.combo->GetCurSel(), 1);
    wheel(60);
    QCOMPARE(f.combo->GetCurSel(), 1);
    wheel(-60); // the other way: the sum is back at 0
    QCOMPARE(f.combo->GetCurSel(), 1);
    wheel(120);
    QCOMPARE(f.combo->GetCurSel(), 0);
}

// With 30 entries and a limit of 10, the drop-down is 10 rows plus 2 high. F4 twice closes it and
// opens it again, so the list starts at the combo's selection 0. Page Down in the open list moves
// 9 rows, 0 to 9 to 18, while with the list closed it moves 10. The complete-hook count is reset,
// so 1 at the end comes from Enter.
void TestAdvComboBox::dropDownRows()
{
    QStringList entries;
    for (int i = 0; i < 30; ++i)
        entries << QStringLiteral("row %1").arg(i);
    ComboFixture f(entries);
    f.combo->SetMaxRows(10);
    QVERIFY(f.show());
    QTest::keyClick(f.combo, Qt::Key_F4);
    CDropWnd* drop = f.combo->GetDropWnd();
    QVERIFY(drop);
    const int rowHeight = drop->ListBox()->sizeHintForRow(0);
    QCOMPARE(drop->height(), 10 * rowHeight + 2);
    QCOMPARE(drop->ListBox()->VisibleRows(), 10);
    // Keys move the list's selection while it is shown; Enter picks.
    f.combo->SetCurSel(0);
    QTest::keyClick(f.combo, Qt::Key_F4);
    QTest::keyClick(f.combo, Qt::Key_F4);
    drop = f.combo->GetDropWnd();
    QVERIFY(drop);
    QCOMPARE(drop->ListBox()->currentRow(), 0);
    QTest::keyClick(f.combo, Qt::Key_PageDown);
    QCOMPARE(drop->ListBox()->currentRow(), 9);
    QTest::keyClick(f.combo, Qt::Key_PageDown);
    QCOMPARE(drop->ListBox()->currentRow(), 18);
    QTest::keyClick(f.combo, Qt::Key_Up);
    QCOMPARE(drop->ListBox()->currentRow(), 17);
    QCOMPARE(f.combo->GetCurSel(), 0); // the combo's own selection waits for the pick
    f.combo->completes = 0;
    QTest::keyClick(f.combo, Qt::Key_Return);
    QVERIFY(!f.combo->GetDropWnd());
    QCOMPARE(f.combo->GetCurSel(), 17);
    QCOMPARE(f.combo->completes, 1);
}

// In these rows the result is 1 only when the library is present, the common-controls version is
// exactly 6.0, the app is themed, and the colour scheme is normalcolor, homestead or metallic in
// any case. Version 6.10, 5.82, styles off or no library all give 0.
void TestAdvComboBox::themeDecision_data()
{
    QTest::addColumn<bool>("library");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<bool>("appThemed");
    QTest::addColumn<int>("expected");
    QTest::newRow("6.0, normal colour") << true << 6 << 0 << "NormalColor" << true << 1;
    QTest::newRow("homestead") << true << 6 << 0 << "homestead" << true << 1;
    QTest::newRow("metallic, any case") << true << 6 << 0 << "METALLIC" << true << 1;
    QTest::newRow("other scheme") << true << 6 << 0 << "royale" << true << 0;
    QTest::newRow("version 6.10") << true << 6 << 10 << "normalcolor" << true << 0;
    QTest::newRow("version 5.82") << true << 5 << 82 << "normalcolor" << true << 0;
    QTest::newRow("styles off") << true << 6 << 0 << "normalcolor" << false << 0;
    QTest::newRow("no library") << false << 6 << 0 << "normalcolor" << true << 0;
}

// The fake library always reports Luna.msstyles and varies only the colour scheme. The version
// comes from the lambda, so no real library or version is consulted.
void TestAdvComboBox::themeDecision()
{
    QFETCH(bool, library);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(QString, scheme);
    QFETCH(bool, appThemed);
    QFETCH(int, expected);
    UxThemeLibrary uxtheme;
    uxtheme.IsAppThemed = [appThemed] { return BOOL(appThemed); };
    uxtheme.GetCurrentThemeName = [scheme](QString* file, int, QString* color, int, QString*, int) {
        *file = QStringLiteral("Luna.msstyles");
        *color = scheme;
        return S_OK;
    };
    CThemeLoader loader(library ? std::optional<UxThemeLibrary>(uxtheme) : std::nullopt,
                        [major, minor] { return std::optional<CommonControlsVersion>(CommonControlsVersion{DWORD(major), DWORD(minor)}); });
    QCOMPARE(loader.IsThemed(), expected);
}

// After the first IsThemed, changing the scheme to royale leaves the answer at 1, and the theme
// name was asked once, so the decision is kept from the first call.
void TestAdvComboBox::themeAnswerKept()
{
    int asked = 0;
    QString scheme = QStringLiteral("normalcolor");
    UxThemeLibrary uxtheme;
    uxtheme.IsAppThemed = [] { return BOOL(TRUE); };
    uxtheme.GetCurrentThemeName = [&](QString*, int, QString* color, int, QString*, int) {
        ++asked;
        *color = scheme;
        return S_OK;
    };
    CThemeLoader loader(uxtheme, [] { return std::optional<CommonControlsVersion>(CommonControlsVersion{6, 0}); });
    QCOMPARE(loader.IsThemed(), 1);
    scheme = QStringLiteral("royale");
    QCOMPARE(loader.IsThemed(), 1);
    QCOMPARE(asked, 1);
}

// With no library, the global helpers answer with null handles, E_FAIL or FALSE. A library that
// provides only IsAppThemed gets E_FAIL for CloseThemeData. IsThemed is 0 because no colour scheme
// can be read.
void TestAdvComboBox::themeFallbacks()
{
    // The program's own loader: no visual-style library on this platform.
    QCOMPARE(IsThemed(), 0);
    QVERIFY(!ThemeLoader.IsLoaded());
    QCOMPARE(OpenThemeData(nullptr, QStringLiteral("COMBOBOX")), HTHEME(nullptr));
    QCOMPARE(CloseThemeData(nullptr), E_FAIL);
    QColor color;
    QCOMPARE(GetThemeColor(nullptr, CP_DROPDOWNBUTTON, 0, TMT_BORDERCOLOR, &color), E_FAIL);
    QCOMPARE(DrawThemeBackground(nullptr, nullptr, 0, 0, nullptr, nullptr), E_FAIL);
    QCOMPARE(IsAppThemed(), FALSE);
    // A library that lacks an export answers with the fallback for it.
    UxThemeLibrary partial;
    partial.IsAppThemed = [] { return BOOL(TRUE); };
    CThemeLoader loader(partial, [] { return std::optional<CommonControlsVersion>(CommonControlsVersion{6, 0}); });
    QCOMPARE(loader.IsAppThemed(), TRUE);
    QCOMPARE(loader.CloseThemeData(nullptr), E_FAIL);
    QCOMPARE(loader.IsThemed(), 0); // no theme name
}

namespace {

// Builds a list with 3 rows and 2 columns. Cell (1,1) holds "Normal" and a combo of four choices
// with 10 rows and no preset (−1). The parent is a RecordingWindow so selection messages can be
// counted, and `other` is there to take focus away.
struct CellComboFixture
{
    RecordingWindow parent;
    CXListCtrl* list;
    QLineEdit* other;
    // The cell combo leaves out the empty second choice, so "Normal", choice 2, becomes combo
    // entry 1, and "High" becomes entry 2.
    QStringList choices{QStringLiteral("Low"), QStringLiteral(""), QStringLiteral("Normal"), QStringLiteral("High")};

    CellComboFixture()
    {
        auto* layout = new QVBoxLayout(&parent);
        list = new CXListCtrl(&parent);
        other = new QLineEdit(&parent);
        layout->addWidget(list);
        layout->addWidget(other);
        list->InsertColumn(0, QStringLiteral("Name"), LVCFMT_LEFT, 100);
        list->InsertColumn(1, QStringLiteral("Priority"), LVCFMT_LEFT, 120);
        for (int row = 0; row < 3; ++row)
            list->InsertItem(row, QStringLiteral("item %1").arg(row));
        list->SetItemText(1, 1, QStringLiteral("Normal"));
        list->SetComboBox(1, 1, TRUE, choices, 10, -1);
        parent.resize(300, 250);
    }

    bool show()
    {
        parent.show();
        QApplication::setActiveWindow(&parent);
        return QTest::qWaitForWindowActive(&parent);
    }

    // Clicks the centre of cell (1,1). Returns nullptr if no combo appears or if the one that
    // appears never takes focus.
    CXCombo* open()
    {
        CRect rect;
        list->GetCellRect(1, 1, rect);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.toQRect().center());
        CXCombo* combo = list->GetCellCombo();
        if (combo && !QTest::qWaitFor([combo] { return combo->hasFocus(); }))
            return nullptr;
        return combo;
    }
};

} // namespace

// The combo starts at "Normal" (entry 1). Down makes "High", which Enter or focus loss writes into
// the cell. A pick writes row 0, "Low". Esc and a click 3 pixels above the viewport's bottom,
// below the three rows, both leave "Normal" and send no message.
void TestAdvComboBox::cellComboApplies_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("notified");
    QTest::newRow("enter applies") << "enter" << "High" << 1;
    QTest::newRow("focus loss applies") << "focus" << "High" << 1;
    QTest::newRow("pick applies") << "pick" << "Low" << 1;
    QTest::newRow("esc cancels") << "esc" << "Normal" << 0;
    QTest::newRow("click outside the rows cancels") << "outside" << "Normal" << 0;
}

// The QPointer becomes null once the combo is deleted, so QTRY_VERIFY(!combo) waits for the list
// to end it. bChanged is expected to be true exactly when the final text differs from "Normal".
// When a message is sent, its wParam and lParam are both 1.
void TestAdvComboBox::cellComboApplies()
{
    QFETCH(QString, how);
    QFETCH(QString, text);
    QFETCH(int, notified);
    CellComboFixture f;
    QVERIFY(f.show());
    // The cell keeps its own copy of the choices.
    f.choices[0] = QStringLiteral("changed by the caller");
    QPointer<CXCombo> combo = f.open();
    QVERIFY(combo);
    QCOMPARE(combo->GetCount(), 3); // the empty choice is left out
    QCOMPARE(combo->GetLBText(0), QStringLiteral("Low"));
    QCOMPARE(combo->GetCurSel(), 1);
    QCOMPARE(combo->GetMaxRows(), 10);

    if (how == u"enter") {
        QTest::keyClick(combo, Qt::Key_Down);
        QTest::keyClick(combo, Qt::Key_Return);
    } else if (how == u"focus") {
        QTest::keyClick(combo, Qt::Key_Down);
        f.other->setFocus();
    } else if (how == u"pick") {
        QTest::keyClick(combo, Qt::Key_F4);
        CDropListBox* list = combo->GetDropWnd()->ListBox();
        const QPoint row0 = list->visualItemRect(list->item(0)).center();
        hover(list->viewport(), row0);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, row0);
    } else if (how == u"esc") {
        QTest::keyClick(combo, Qt::Key_Down);
        QTest::keyClick(combo, Qt::Key_Escape);
    } else {
        QTest::keyClick(combo, Qt::Key_Down);
        QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, QPoint(20, f.list->viewport()->height() - 3));
    }
    QTRY_VERIFY(!combo);
    QVERIFY(!f.list->GetCellCombo());
    QCOMPARE(f.list->GetItemText(1, 1), text);
    QCOMPARE(f.parent.of(WM_XLISTCTRL_COMBO_SELECTION).size(), notified);
    QCOMPARE(bool(f.list->GetCellData(1, 1)->bChanged), text != u"Normal");
    if (notified) {
        QCOMPARE(f.parent.of(WM_XLISTCTRL_COMBO_SELECTION).first().wParam, WPARAM(1));
        QCOMPARE(f.parent.of(WM_XLISTCTRL_COMBO_SELECTION).first().lParam, LPARAM(1));
    }
}

// After Esc cancels, the later focus loss must not apply the Down choice: the text, the message
// count and bChanged all stay as before.
void TestAdvComboBox::cellComboEscapeThenFocusLoss()
{
    CellComboFixture f;
    QVERIFY(f.show());
    QPointer<CXCombo> combo = f.open();
    QVERIFY(combo);
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Escape);
    f.other->setFocus(); // before the list ends the combo
    QTRY_VERIFY(!combo);
    QCOMPARE(f.list->GetItemText(1, 1), QStringLiteral("Normal"));
    QVERIFY(f.parent.of(WM_XLISTCTRL_COMBO_SELECTION).isEmpty());
    QVERIFY(!f.list->GetCellData(1, 1)->bChanged);
}

// Text not among the choices selects entry 0 but keeps the cell text, while empty text takes
// "Low". Preset 2 selects entry 2 and writes "High". Preset 9 is past the 3 entries, so the
// selection follows the text "Normal" (1) and the preset is left in place.
void TestAdvComboBox::cellComboOpening_data()
{
    QTest::addColumn<QString>("cellText");
    QTest::addColumn<int>("preset");
    QTest::addColumn<int>("selection");
    QTest::addColumn<QString>("afterOpen");
    QTest::newRow("text not among the choices") << "Urgent" << -1 << 0 << "Urgent";
    QTest::newRow("empty text takes the first") << "" << -1 << 0 << "Low";
    QTest::newRow("preset choice") << "Normal" << 2 << 2 << "High";
    QTest::newRow("preset beyond the entries") << "Normal" << 9 << 1 << "Normal";
}

// The qualified QTreeView::setColumnWidth calls the tree view's version directly, narrowing column
// 1 to 4 pixels.
void TestAdvComboBox::cellComboOpening()
{
    QFETCH(QString, cellText);
    QFETCH(int, preset);
    QFETCH(int, selection);
    QFETCH(QString, afterOpen);
    CellComboFixture f;
    f.list->SetItemText(1, 1, cellText);
    f.list->SetComboBox(1, 1, TRUE, f.choices, 10, preset);
    QVERIFY(f.show());
    CXCombo* combo = f.open();
    QVERIFY(combo);
    QCOMPARE(combo->GetCurSel(), selection);
    QCOMPARE(f.list->GetItemText(1, 1), afterOpen);
    QCOMPARE(f.list->GetCellData(1, 1)->nPresetChoice, preset == 9 ? 9 : -1); // used up once applied
    // A disabled row or a narrow column opens nothing.
    QTest::keyClick(combo, Qt::Key_Escape);
    QTRY_VERIFY(!f.list->GetCellCombo());
    f.list->SetEnabled(1, FALSE);
    f.list->OpenComboBox(1, 1);
    QVERIFY(!f.list->GetCellCombo());
    f.list->SetEnabled(1, TRUE);
    f.list->QTreeView::setColumnWidth(1, 4);
    f.list->OpenComboBox(1, 1);
    QVERIFY(!f.list->GetCellCombo());
}

ORV_TEST_MAIN(TestAdvComboBox)
#include "tst_advcombobox.moc"
