#pragma once

// A report list that paints every cell itself. Each cell of each row has a record of its own:
// text and background colours, bold text, a small image, a progress bar with its percentage,
// a check box, a tool-tip text, or an in-place editor (drop-down list or edit box). Disabled rows
// are grey, ignore clicks and are skipped by the arrow and page keys. An empty list shows a
// sentence instead. Notifications go to the parent window as registered messages.

#include "SysColors.h"
#include "XHeaderCtrl.h"
#include "platform/framework/Wnd.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTreeView>

#include <vector>

class QStandardItemModel;
class CXEdit;
class CXCombo;

struct ListCellData
{
    int bRowEnabled = 1;        // only column 0's record counts, for the whole row
    int bBoldText = 0;
    int bChanged = 0;           // set when the user changed the cell, never cleared
    int nImageIndex = -1;
    QString strTip;
    int bHasChoices = 0;
    QStringList pChoices;       // a copy: the cell does not depend on the caller's list
    int nChoiceRows = 10;
    int nPresetChoice = -1;
    int bEditable = 0;
    QColor crTextColor;
    QColor crBackColor;
    int bProgressBar = 0;
    int nPercent = 0;
    QString strPercentFormat;   // one integer placeholder; empty means "%d%%"
    int bPercentText = 1;
    int nCheck = -1;            // -1 none, 0 unchecked, 1 checked
};

// Column formats.
inline constexpr int LVCFMT_LEFT = 0x0000;
inline constexpr int LVCFMT_RIGHT = 0x0001;
inline constexpr int LVCFMT_CENTER = 0x0002;
inline constexpr int LVCFMT_JUSTIFYMASK = 0x0003;
// List styles.
inline constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
inline constexpr DWORD LVS_EX_FULLROWSELECT = 0x0020;
// Automatic column widths.
inline constexpr int LVSCW_AUTOSIZE = -1;
inline constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;

// The registered messages of the list and its editors.
extern const UINT WM_XLISTCTRL_CHECKBOX_CLICKED;
extern const UINT WM_XLISTCTRL_COMBO_SELECTION;
extern const UINT WM_XLISTCTRL_EDIT_END;
extern const UINT WM_XEDIT_KILL_FOCUS;
extern const UINT WM_XEDIT_VK_ESCAPE;
extern const UINT WM_XCOMBOLIST_COMPLETE;
extern const UINT WM_XCOMBOLIST_VK_ESCAPE;
extern const UINT WM_XCOMBOLIST_VK_RETURN;
extern const UINT WM_XCOMBOLIST_KEYDOWN;
extern const UINT WM_XCOMBOLIST_LBUTTONUP;

inline constexpr const char* kEmptyListText = "There are no items to show in this view.";

class CXListCtrl : public QTreeView, public CWnd
{
    Q_OBJECT
public:
    explicit CXListCtrl(QWidget* parent = nullptr);
    ~CXListCtrl() override;

    // The list's own column and row operations.
    int InsertColumn(int column, const QString& heading, int format = LVCFMT_LEFT, int width = -1);
    int GetItemCount() const;
    QString GetItemText(int row, int column) const;
    DWORD GetExtendedStyle() const { return m_dwExStyle; }
    void SetExtendedStyle(DWORD style);
    // The small image list; image 0 gives the image size.
    void SetImageList(const QList<QPixmap>& images);
    int GetColumnWidth(int column) const;

    int InsertItem(int row, const QString& text);
    int InsertItem(int row, const QString& text, const QColor& textColor, const QColor& backColor);
    BOOL SetItemText(int row, int column, const QString& text);
    BOOL DeleteItem(int row);
    BOOL DeleteAllItems();
    BOOL SetProgress(int row, int column);
    void UpdateProgress(int row, int column, int percent);
    void DeleteProgress(int row, int column);
    BOOL SetBold(int row, int column, BOOL bold);
    BOOL IsRowEnabled(int row) const;
    // The first selected row, or -1.
    int GetSelectedRow() const;
    // Adds the row to the selection, makes it the focused row and scrolls it fully into view.
    BOOL SelectRow(int row);
    int GetColumnCount() const;
    BOOL GetCellRect(int row, int column, CRect& rect) const;
    void RedrawCell(int row, int column);
    int GetHeaderCheck(int column) const;
    BOOL SetHeaderCheck(int column, int state);
    int CountCheckedRows(int column) const;
    virtual void SetColumnWidth(int column, int width);

    // Setters for the fields no caller of this system changes.
    BOOL SetEnabled(int row, BOOL enabled);
    BOOL SetCheckbox(int row, int column, int check);
    int GetCheckbox(int row, int column) const;
    BOOL SetItemImage(int row, int column, int image);
    BOOL SetItemToolTipText(int row, int column, const QString& tip);
    BOOL SetItemColors(int row, int column, const QColor& text, const QColor& back);
    BOOL SetComboBox(int row, int column, BOOL enable, const QStringList& choices, int rows = 10, int preset = -1);
    BOOL SetEdit(int row, int column);
    // The record of a cell, or null for an invalid cell or a row without records.
    const ListCellData* GetCellData(int row, int column) const;
    BOOL GetModified() const { return m_bChangedByUser; }

    // The three cell drawing routines and their colours; public for image tests.
    // The cell's own colours come in; the routines apply the selection colours themselves.
    void DrawSubItem(QPainter& painter, int row, int column);
    void GetCellColors(int row, int column, QColor& text, QColor& back) const;
    void DrawProgressCell(QPainter& painter, int row, int column, CRect rect, const QColor& text);
    void DrawCheckCell(QPainter& painter, int row, int column, CRect rect, QColor text, QColor back);
    int DrawCellImage(QPainter& painter, int row, int column, CRect rect, QColor text, QColor back);
    void DrawCellText(QPainter& painter, int row, int column, CRect rect, QColor text, QColor back);
    // The text of a progress bar: the format's one integer placeholder replaced, "%%" made "%".
    static QString FormatPercent(const QString& format, int percent);

    // Tool id of the cell at a viewport point (row * 1000 + column + 1), -1 off the rows.
    int OnToolHitTest(const QPoint& point) const;
    virtual QString OnToolTipText(const QPoint& point) const;

    // The open editors, for their owners and tests.
    CXEdit* GetCellEdit() const;
    CXCombo* GetCellCombo() const;
    void OpenEditBox(int row, int column);
    void OpenComboBox(int row, int column);
    // A click outside the client area (the header): ends an open edit box.
    void OnNcLButtonDown();

    CXHeaderCtrl* m_header;
    bool m_bHeaderHooked = false;
    BOOL m_bEndEllipsis = TRUE;
    BOOL m_bChangedByUser = FALSE;
    int m_nTextMargin = 5;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR nIDEvent) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    using Records = std::vector<ListCellData>;

    Records* recordsOf(int row) const;
    ListCellData* cell(int row, int column) const;
    void setRecords(int row, Records* records);
    void freeAllRecords();
    bool validRow(int row) const { return row >= 0 && row < GetItemCount(); }
    bool validColumn(int column) const { return column >= 0 && column < GetColumnCount(); }
    bool rowSelected(int row) const;
    void LoadSystemColors();
    void HookHeader();
    void NotifyParent(UINT message, int row, int column);
    void OnColumnClick(int column);
    void OnLButtonDown(QMouseEvent* event);
    LRESULT OnXEditKillFocus();
    LRESULT OnXEditEscape();
    LRESULT OnXComboListEscape();
    LRESULT OnXComboListComplete();
    void closeEdit();
    void closeCombo();

    QStandardItemModel* m_model;
    DWORD m_dwExStyle = 0;
    QList<QPixmap> m_images;

    QString m_strTextBeforeEdit;
    QPointer<CXEdit> m_pCellEdit;
    int m_nCellEditRow = -1;
    int m_nCellEditColumn = -1;
    QPointer<CXCombo> m_pCellCombo;
    bool m_bComboEndRequested = false;
    int m_nCellComboRow = -1;
    int m_nCellComboColumn = -1;
    CRect m_rcCellCombo;

    QColor m_crGrayText, m_crHighLight, m_crHighLightText, m_crBtnFace, m_crBtnShadow, m_crWindow, m_crWindowText;
};
