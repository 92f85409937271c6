#pragma once

// A combo box written as a plain window: it keeps its own entries, paints its box and drop
// button itself and opens its list in a drop-down window of its own, which can be resized with a
// size grip. It has the editable style (an edit part holds the text) and the drop-down-list
// style (the box draws the text), and reports to a notify window with the standard combo box
// notification codes.

#include "SysColors.h"
#include "platform/framework/Wnd.h"

#include <QFont>
#include <QLineEdit>
#include <QList>
#include <QListWidget>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class CAdvComboBox;
class CDropWnd;

struct ComboListItem
{
    QString strText;
    int bDisabled = 0;
};

// Combo styles, answers and notification codes.
inline constexpr DWORD CBS_DROPDOWN = 0x0002;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
inline constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
inline constexpr int CB_ERR = -1;
inline constexpr UINT CBN_SELCHANGE_CODE = 1;
inline constexpr UINT CBN_SETFOCUS = 3;
inline constexpr UINT CBN_KILLFOCUS = 4;
inline constexpr UINT CBN_EDITCHANGE = 5;
inline constexpr UINT CBN_EDITUPDATE = 6;
inline constexpr UINT CBN_DROPDOWN = 7;
inline constexpr UINT CBN_CLOSEUP = 8;
inline constexpr UINT CBN_SELENDOK = 9;
inline constexpr UINT CBN_SELENDCANCEL = 10;
// Combo box messages the combo answers itself.
inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_GETLBTEXT = 0x0148;
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_SELECTSTRING = 0x014D;
inline constexpr UINT CB_SETCURSEL = 0x014E;
inline constexpr UINT CB_GETTOPINDEX = 0x015B;
inline constexpr UINT CB_SETTOPINDEX = 0x015C;
// The combo's private messages.
inline constexpr UINT WM_ADVCOMBO_PICK = WM_USER + 1;
inline constexpr UINT WM_ADVCOMBO_CLOSE = WM_USER + 2;
inline constexpr UINT WM_ADVCOMBO_TOGGLE = WM_USER + 101;

// The edit part of the editable style.
class CAdvComboEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit CAdvComboEdit(CAdvComboBox* combo);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CAdvComboBox* m_pCombo;
};

// The list inside the drop-down: each row keeps its own copy of its entry.
class CDropListBox : public QListWidget
{
    Q_OBJECT
public:
    CDropListBox(CAdvComboBox* combo, QWidget* parent);
    bool IsRowDisabled(int row) const;
    // Selects the row unless it is disabled.
    bool SelectRow(int row);
    int VisibleRows() const;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CAdvComboBox* m_pCombo;
};

// Where a drop-down goes and how large it is.
struct DropPlacement
{
    QRect combo;          // the combo's window rectangle on the screen
    QRect workArea;       // the screen's work area
    int itemHeight = 16;
    int entries = 0;
    int maxRows = -1;     // -1: no limit
    int minRowsBelow = 5;
    int widestText = 0;
    int scrollBarWidth = 16;
    int arrowHeight = 16;
};

class CDropWnd : public QWidget
{
    Q_OBJECT
public:
    CDropWnd(CAdvComboBox* combo, const QList<ComboListItem>& items);
    ~CDropWnd() override;

    // The window rectangle of a drop-down on the screen.
    static QRect ComputeRect(const DropPlacement& placement);

    CDropListBox* ListBox() const { return m_pListBox; }
    int m_nMaxWidth = 0;
    int m_nMaxHeight = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CAdvComboBox* m_pCombo;
    QList<ComboListItem> m_items;
    CDropListBox* m_pListBox;
    std::function<void()> m_layout;
};

class CAdvComboBox : public QWidget, public CWnd
{
    Q_OBJECT
public:
    explicit CAdvComboBox(QWidget* notifyWnd = nullptr, QWidget* parent = nullptr);
    ~CAdvComboBox() override;

    // Makes the combo with that style at the rectangle (parent coordinates); the entries come
    // from the string table entry with the control id.
    virtual BOOL Create(DWORD style, const CRect& rect, QWidget* parent, UINT id);

    int AddString(const QString& text);
    int GetCount() const { return int(m_items.size()); }
    int GetLBText(int index, QString& text) const;
    QString GetLBText(int index) const;
    int GetLBTextLen(int index) const;
    int SetCurSel(int index);
    int GetCurSel() const;
    int FindStringExact(int start, const QString& text) const;
    void SetMaxRows(int rows) { m_nMaxRows = rows; }
    int GetMaxRows() const { return m_nMaxRows; }
    virtual QFont GetFont() const { return m_pOwnFont; }
    // Not used by this system's callers: an entry that cannot be picked.
    void SetItemDisabled(int index, bool disabled);
    void LoadEntriesFromResource(UINT id);

    QString GetShownText() const { return m_strShown; }
    bool IsDropped() const { return m_bDropped; }
    CDropWnd* GetDropWnd() const;
    CAdvComboEdit* GetEditPart() const;
    bool IsEditable() const { return (GetStyle() & CBS_DROPDOWNLIST) == CBS_DROPDOWN; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Painting in parts, for image tests.
    CRect ButtonRect() const;
    CRect TextRect() const;

protected:
    virtual void OnComboEscape() {}
    virtual void OnComboComplete() {}

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    void Notify(UINT code);
    QPointer<QWidget> m_pNotifyWnd;
    bool m_bFocused = false;

private:
    friend class CAdvComboEdit;
    friend class CDropListBox;
    friend class CDropWnd;

    void CreateDropWnd();
    void CloseDropWnd();
    void Pick(int row);
    void SelectPrevNext(bool next);
    void SelectPage(bool down);
    void MoveInList(int key);
    void setShown(const QString& text);
    void CreateEditPart();
    void MakeFont();

    QList<ComboListItem> m_items;
    int m_nCurSel = -1;
    QString m_strShown;
    QPointer<CAdvComboEdit> m_pEditPart;
    QFont m_pOwnFont;
    bool m_bOwnFont = false;
    DWORD m_dwBoxFlags = 2;
    CRect m_rcButton;
    QPointer<CDropWnd> m_pDropWnd;
    bool m_bDropped = false;
    int m_nWheelAccum = 0;
    bool m_bFocusReported = false;
    bool m_bPicked = false;
    bool m_bRefreshEdit = true;
    int m_nMinRowsBelow = 5;
    bool m_bCreatedDirectly = false;
    bool m_bHover = false;
    int m_nMaxRows = -1;
};
