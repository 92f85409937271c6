/*
 * Builds an owner-drawn combo box from three cooperating widgets: CAdvComboBox holds the items,
 * the selection and the shown text and paints frame and drop button; an optional CAdvComboEdit
 * line edit lies over it in the editable style; a CDropWnd tool window, made at each drop-down and
 * deleted at close, holds a CDropListBox and a separate scroll bar. The list and drop window reach
 * the combo through WM_ADVCOMBO_PICK and WM_ADVCOMBO_CLOSE messages handled in WindowProc. User
 * changes go to the notify window as WM_COMMAND with a CBN_ code; a pick reports SELENDOK,
 * CLOSEUP, then SELCHANGE.
 */
#include "AdvComboBox.h"

#include "ThemeLoader.h"
#include "platform/framework/StringTable.h"
#include "platform/os/WatchedObjects.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStyle>
#include <QStyleOption>
#include <QWheelEvent>

namespace {

// Item data role marking a row disabled, set from ComboListItem::bDisabled when the drop window
// fills its list.
constexpr int kDisabledRole = Qt::UserRole + 40;

// The one width used for the drop button, the drop window's scroll bar and its size grip.
int scrollBarExtent(const QWidget* widget)
{
    return widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widget);
}

} // namespace

// ---- the edit part ----

CAdvComboEdit::CAdvComboEdit(CAdvComboBox* combo) : QLineEdit(combo), m_pCombo(combo)
{
    // No frame of its own, since the combo paints the frame around it.
    setFrame(false);
    setProperty(kControlIdProperty, 108);
    // textEdited fires only for user typing, so text put in by Pick or setShown reports nothing;
    // while the list is open typing reports nothing either.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (!m_pCombo->IsDropped()) {
            m_pCombo->Notify(CBN_EDITUPDATE);
            m_pCombo->Notify(CBN_EDITCHANGE);
        }
    });
}

void CAdvComboEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // The edit now shows the focus, so the combo's own highlight flag is cleared.
    m_pCombo->m_bFocused = false;
    selectAll();
    // Keeps CBN_SETFOCUS to one report per stay of the focus, even when it passes between combo
    // and edit; cleared when focus leaves both.
    if (!m_pCombo->m_bFocusReported) {
        m_pCombo->m_bFocusReported = true;
        m_pCombo->Notify(CBN_SETFOCUS);
    }
}

void CAdvComboEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    m_pCombo->m_bFocused = false;
    m_pCombo->update();
    // Losing focus while dropped only closes the list, which reports SELENDCANCEL or CLOSEUP;
    // KILLFOCUS is not sent and the reported flag stays set.
    if (m_pCombo->m_pDropWnd) {
        m_pCombo->CloseDropWnd();
        return;
    }
    // Focus moving to the combo itself is not a loss; anywhere else cancels, reports KILLFOCUS,
    // clears the flag and scrolls the text back to its start.
    if (QApplication::focusWidget() != m_pCombo) {
        m_pCombo->Notify(CBN_SELENDCANCEL);
        m_pCombo->Notify(CBN_KILLFOCUS);
        m_pCombo->m_bFocusReported = false;
        deselect();
        home(false);
    }
}

void CAdvComboEdit::keyPressEvent(QKeyEvent* event)
{
    // Navigation, Enter and Escape go to the combo's handler so both styles react alike; every
    // other key edits text.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_F4:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        m_pCombo->keyPressEvent(event);
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

// ---- the drop-down list box ----

CDropListBox::CDropListBox(CAdvComboBox* combo, QWidget* parent) : QListWidget(parent), m_pCombo(combo)
{
    // Tracking lets a hover move the current row through mouseMoveEvent.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    // The inner scroll bars stay hidden; CDropWnd shows its own bar that mirrors the inner
    // vertical one.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Never takes focus, so the combo or its edit keeps the keyboard while the list is shown.
    setFocusPolicy(Qt::NoFocus);
    setUniformItemSizes(true);
}

bool CDropListBox::IsRowDisabled(int row) const
{
    const QListWidgetItem* it = item(row);
    // A row past the end counts as disabled, so SelectRow and the release check refuse it.
    return !it || it->data(kDisabledRole).toBool();
}

bool CDropListBox::SelectRow(int row)
{
    // Leaves the current row unchanged and returns false for out-of-range or disabled rows;
    // MoveInList relies on that to step over disabled rows.
    if (row < 0 || row >= count() || IsRowDisabled(row))
        return false;
    setCurrentRow(row);
    return true;
}

int CDropListBox::VisibleRows() const
{
    // Row 0's height stands for all rows (uniform sizes); floors of 1 avoid division by zero and
    // give at least one row, e.g. a 100-pixel viewport with 16-pixel rows gives 6.
    const int rowHeight = count() > 0 ? qMax(1, sizeHintForRow(0)) : 1;
    return qMax(1, viewport()->height() / rowHeight);
}

void CDropListBox::mouseMoveEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        SelectRow(index.row());
}

void CDropListBox::mousePressEvent(QMouseEvent* event)
{
    // Swallowed so the view neither changes selection nor starts a drag; choosing happens on
    // release.
    event->accept();
}

void CDropListBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    // A release over a disabled row, or while the current row is disabled, leaves the list open.
    if ((index.isValid() && IsRowDisabled(index.row())) || (currentRow() >= 0 && IsRowDisabled(currentRow())))
        return;
    // The pick goes before the close so the chosen row is handled first; with no current row the
    // release only closes.
    if (currentRow() >= 0)
        ::PostMessage(m_pCombo, WM_ADVCOMBO_PICK, WPARAM(currentRow()));
    ::PostMessage(m_pCombo, WM_ADVCOMBO_CLOSE);
}

// ---- the drop-down window ----

QRect CDropWnd::ComputeRect(const DropPlacement& p)
{
    // Gives the drop window's screen rectangle; the extra 2 pixels are the frame. If fewer than
    // minRowsBelow whole rows fit below the combo it opens above, ending at the combo's top. E.g.
    // rows 16, 20 entries, maxRows 8, combo bottom 500, screen bottom 1000: 31 rows fit below, so
    // top 500 and height min(128, 500) + 2 = 130.
    const int ih = qMax(1, p.itemHeight);
    const int full = ih * p.entries + 2;
    // maxRows of -1, or more than there are entries, lets the whole list show.
    const bool noLimit = p.maxRows == -1 || p.maxRows > p.entries;
    const int screenBottom = p.workArea.top() + p.workArea.height();
    int top = p.combo.top() + p.combo.height();
    int height = 0;
    if ((screenBottom - top) / ih < p.minRowsBelow) {
        const int comboTop = p.combo.top();
        // Opening upward, the top is clamped at screen coordinate 0.
        top = noLimit ? qMax(comboTop - full, 0) : qMax(comboTop - p.maxRows * ih - 2, 0);
        height = comboTop - top;
    } else if (noLimit) {
        // Without a row limit the height is at least arrowHeight, e.g. for an empty list whose
        // full height is only 2.
        height = qMax(qMin(full, screenBottom - top), p.arrowHeight);
    } else {
        height = qMin(p.maxRows * ih, screenBottom - top) + 2;
    }
    // Widest text plus scroll bar plus 8 pixels of padding, never narrower than the combo.
    int width = qMax(p.widestText + p.scrollBarWidth + 8, p.combo.width());
    int left = p.combo.left();
    const int screenRight = p.workArea.left() + p.workArea.width();
    // Moved left to end at the right edge; if that passes the left edge it starts there and is cut
    // to the work area's width.
    if (left + width > screenRight)
        left = screenRight - width;
    if (left < p.workArea.left()) {
        left = p.workArea.left();
        width = qMin(width, p.workArea.width());
    }
    return {left, top, width, height};
}

// Fills the list from a copy of the items, greying disabled rows, places the window through
// ComputeRect and lays out list, scroll bar and size grip inside a 1-pixel frame.
CDropWnd::CDropWnd(CAdvComboBox* combo, const QList<ComboListItem>& items)
    // A window of the combo's window, so that a modal dialog's combo can still be used.
    : QWidget(combo->window(), Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , m_pCombo(combo), m_items(items)
{
    setObjectName(QStringLiteral("CDropWnd"));
    // Shown without activation so the focus stays with the combo.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFont(combo->GetFont());
    m_pListBox = new CDropListBox(combo, this);
    m_pListBox->setObjectName(QStringLiteral("CDropListBox"));
    m_pListBox->setFont(combo->GetFont());
    for (const ComboListItem& entry : m_items) {
        auto* row = new QListWidgetItem(entry.strText, m_pListBox);
        row->setData(kDisabledRole, bool(entry.bDisabled));
        if (entry.bDisabled)
            row->setForeground(GetSysColor(COLOR_GRAYTEXT));
    }
    auto* scrollBar = new QScrollBar(Qt::Vertical, this);
    scrollBar->setObjectName(QStringLiteral("CDropScrollBar"));
    QScrollBar* inner = m_pListBox->verticalScrollBar();
    // The separate bar follows the inner bar's range and value, and moving it scrolls the list,
    // keeping both in step either way.
    connect(inner, &QScrollBar::rangeChanged, scrollBar, &QScrollBar::setRange);
    connect(inner, &QScrollBar::valueChanged, scrollBar, &QScrollBar::setValue);
    connect(scrollBar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    auto* grip = new QSizeGrip(this);

    const int sbw = scrollBarExtent(this);
    const QRect comboRect(combo->mapToGlobal(QPoint(0, 0)), combo->size());
    QScreen* screen = combo->screen() ? combo->screen() : QGuiApplication::primaryScreen();
    DropPlacement placement;
    placement.combo = comboRect;
    placement.workArea = screen->availableGeometry();
    // An empty list uses the font's line height, so ComputeRect still gets a usable row height.
    placement.itemHeight = m_items.isEmpty() ? QFontMetrics(font()).height() : m_pListBox->sizeHintForRow(0);
    placement.entries = int(m_items.size());
    placement.maxRows = combo->GetMaxRows();
    placement.minRowsBelow = combo->m_nMinRowsBelow;
    for (const ComboListItem& entry : m_items)
        placement.widestText = qMax(placement.widestText, QFontMetrics(combo->GetFont()).horizontalAdvance(entry.strText));
    placement.scrollBarWidth = sbw;
    placement.arrowHeight = sbw;
    const QRect rect = ComputeRect(placement);
    // The grip may grow the window up to 100 pixels beyond its computed size each way; the minimum
    // is the combo's width and one scroll bar extent plus one.
    m_nMaxWidth = rect.width() + 100;
    m_nMaxHeight = rect.height() + 100;
    setMinimumSize(combo->width(), sbw + 1);
    setMaximumSize(m_nMaxWidth, m_nMaxHeight);
    setGeometry(rect);

    auto layoutParts = [this, scrollBar, grip, sbw] {
        const int w = width(), h = height();
        // The list fills the frame's inside minus the right strip, where the bar sits above the
        // grip; the page step follows the rows now visible.
        m_pListBox->setGeometry(1, 1, w - sbw - 2, h - 2);
        scrollBar->setGeometry(w - sbw - 1, 1, sbw, qMax(0, h - sbw - 1));
        grip->setGeometry(w - sbw - 1, h - sbw - 1, sbw, sbw);
        scrollBar->setPageStep(m_pListBox->VisibleRows());
    };
    m_layout = layoutParts;
    m_layout();
    // Every size change, by the grip too, lays the parts out again.
    installEventFilter(this);
    // An application-wide filter sees every mouse press, so a click anywhere else can close the
    // list; the destructor removes it.
    qApp->installEventFilter(this);
    // Switching to another application closes the list as well.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            ::PostMessage(m_pCombo, WM_ADVCOMBO_CLOSE);
    });
}

CDropWnd::~CDropWnd()
{
    // The application outlives this window, so its filter must be taken off here.
    qApp->removeEventFilter(this);
}

void CDropWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Only the dark frame is painted; the children cover the rest.
    FrameRect(painter, CRect::fromQRect(rect()), GetSysColor(COLOR_3DDKSHADOW));
}

bool CDropWnd::eventFilter(QObject* watched, QEvent* event)
{
    // Any resize of the window, by the grip too, lays the parts out again; the event goes on
    // unconsumed.
    if (watched == this && event->type() == QEvent::Resize) {
        if (m_layout)
            m_layout();
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        // A click outside the drop-down closes it.
        QWidget* widget = orv::os::WatchedWidget(watched);
        // The filter never consumes the click, so it still reaches its target after the close is
        // posted.
        if (widget && widget->window() != this)
            ::PostMessage(m_pCombo, WM_ADVCOMBO_CLOSE);
    }
    return false;
}

// ---- the combo ----

CAdvComboBox::CAdvComboBox(QWidget* notifyWnd, QWidget* parent) : QWidget(parent), CWnd(this), m_pNotifyWnd(notifyWnd)
{
    setObjectName(QStringLiteral("CAdvComboBox"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // Starts in the non-editable drop-down-list style until Create sets one.
    SetStyleValue(CBS_DROPDOWNLIST);
}

CAdvComboBox::~CAdvComboBox()
{
    // The drop window belongs to the combo's top-level window, not to the combo, so it is deleted
    // here.
    delete m_pDropWnd.data();
}

// The order matters: style before entries, notify window defaulting to the parent, and the font
// made before the edit part so the edit receives it.
BOOL CAdvComboBox::Create(DWORD style, const CRect& rect, QWidget* parent, UINT id)
{
    if (parent)
        setParent(parent);
    SetStyleValue(style);
    SetDlgCtrlID(id);
    m_bCreatedDirectly = true;
    // Entries from the string resource of the control id, one per non-empty line, replace any
    // present; id 0 or a missing resource keeps them.
    LoadEntriesFromResource(id);
    if (!m_pNotifyWnd)
        m_pNotifyWnd = parent;
    setGeometry(rect.toQRect());
    MakeFont();
    if (IsEditable())
        CreateEditPart();
    if (style & WS_VISIBLE)
        show();
    return TRUE;
}

void CAdvComboBox::MakeFont()
{
    // The font is taken once; later changes to the notify window's font do not reach the combo.
    if (m_bOwnFont)
        return;
    // A notify window without a font of its own leaves the combo's own.
    m_pOwnFont = m_pNotifyWnd ? m_pNotifyWnd->font() : font();
    m_bOwnFont = true;
    setFont(m_pOwnFont);
}

void CAdvComboBox::CreateEditPart()
{
    if (m_pEditPart)
        return;
    m_pEditPart = new CAdvComboEdit(this);
    m_pEditPart->setFont(m_pOwnFont);
    m_pEditPart->setText(m_strShown);
    m_pEditPart->show();
    // Called with null to place the edit at once; resizeEvent ignores its argument.
    resizeEvent(nullptr);
}

void CAdvComboBox::resizeEvent(QResizeEvent*)
{
    if (!m_pEditPart)
        return;
    const int sbw = scrollBarExtent(this);
    // The edit covers the area left of the drop button, inset by 2 and shifted 1 right, 2 down;
    // e.g. a 120x24 combo with a 17-pixel extent gives (0,0,103,24), then (2,2,101,22), then
    // (3,4,102,24) as left, top, right, bottom.
    CRect rect(0, 0, width() - sbw, height());
    rect.DeflateRect(2, 2);
    rect.OffsetRect(1, 2);
    m_pEditPart->setGeometry(rect.toQRect());
}

void CAdvComboBox::LoadEntriesFromResource(UINT id)
{
    QString text;
    if (id == 0 || !LoadResString(text, id))
        return;
    m_items.clear();
    for (const QString& line : text.split(u'\n'))
        if (!line.isEmpty())
            m_items.append({line, 0});
}

int CAdvComboBox::AddString(const QString& text)
{
    m_items.append({text, 0});
    // Items are appended unsorted, so the new one is always last.
    return GetCount() - 1;
}

int CAdvComboBox::GetLBText(int index, QString& text) const
{
    if (index < 0 || index >= GetCount()) {
        text.clear();
        return CB_ERR;
    }
    text = m_items.at(index).strText;
    // The text length on success; outside the range the text is cleared and CB_ERR returned.
    return int(text.size());
}

QString CAdvComboBox::GetLBText(int index) const
{
    QString text;
    GetLBText(index, text);
    return text;
}

int CAdvComboBox::GetLBTextLen(int index) const
{
    if (index < 0 || index >= GetCount())
        return CB_ERR;
    return int(m_items.at(index).strText.size());
}

void CAdvComboBox::setShown(const QString& text)
{
    m_strShown = text;
    if (m_pEditPart)
        m_pEditPart->setText(text);
}

int CAdvComboBox::SetCurSel(int index)
{
    // -1 clears both selection and text, and still reports CB_ERR.
    if (index == -1) {
        m_nCurSel = -1;
        setShown(QString());
        update();
        return CB_ERR;
    }
    // An empty combo has nothing to select.
    if (index < 0 || index >= GetCount())
        return CB_ERR;
    m_nCurSel = index;
    setShown(m_items.at(index).strText);
    update();
    return index;
}

int CAdvComboBox::GetCurSel() const
{
    // Derived from the shown text, not m_nCurSel: typed text matching no item gives CB_ERR, and
    // duplicate texts give the first.
    const QString shown = m_pEditPart ? m_pEditPart->text() : m_strShown;
    return FindStringExact(-1, shown);
}

int CAdvComboBox::FindStringExact(int start, const QString& text) const
{
    // A start below 0 searches from 0 and one equal to the count finds nothing; e.g. start 2 in
    // "a","b","a" finds 2. The search never wraps to the beginning.
    if (start > GetCount())
        return CB_ERR;
    for (int i = qMax(start, 0); i < GetCount(); ++i)
        if (m_items.at(i).strText == text)
            return i;
    return CB_ERR;
}

void CAdvComboBox::SetItemDisabled(int index, bool disabled)
{
    // Only the item changes; an open drop window keeps the copy it was made with.
    if (index >= 0 && index < GetCount())
        m_items[index].bDisabled = disabled;
}

CDropWnd* CAdvComboBox::GetDropWnd() const
{
    return m_pDropWnd.data();
}

CAdvComboEdit* CAdvComboBox::GetEditPart() const
{
    return m_pEditPart.data();
}

void CAdvComboBox::Notify(UINT code)
{
    // Control id in the low word, code in the high word, the combo in lParam; nothing is sent when
    // the notify window is missing or gone.
    if (m_pNotifyWnd && IsWindow(m_pNotifyWnd))
        ::SendMessage(m_pNotifyWnd, WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID()), WORD(code)), LPARAM(this));
}

LRESULT CAdvComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case CB_ADDSTRING:
        // lParam must point at a QString, here and for the other string messages.
        return AddString(*reinterpret_cast<const QString*>(lParam));
    case CB_SETCURSEL:
        return SetCurSel(int(wParam));
    case CB_GETCURSEL:
        return GetCurSel();
    case CB_SELECTSTRING:
        return SetCurSel(FindStringExact(int(wParam), *reinterpret_cast<const QString*>(lParam)));
    case CB_GETCOUNT:
        return GetCount();
    case CB_RESETCONTENT:
        m_items.clear();
        m_nCurSel = -1;
        setShown(QString());
        update();
        return 0;
    case CB_GETLBTEXT:
        return GetLBText(int(wParam), *reinterpret_cast<QString*>(lParam));
    case CB_GETLBTEXTLEN:
        return GetLBTextLen(int(wParam));
    case CB_GETTOPINDEX:
        // The scroll bar's value is a row index because the list scrolls per item; only meaningful
        // while dropped.
        return m_pDropWnd && m_bDropped ? m_pDropWnd->ListBox()->verticalScrollBar()->value() : CB_ERR;
    case CB_SETTOPINDEX:
        if (!m_pDropWnd || !m_bDropped)
            return CB_ERR;
        m_pDropWnd->ListBox()->verticalScrollBar()->setValue(int(wParam));
        return 0;
    case WM_ADVCOMBO_TOGGLE:
        if (m_pDropWnd)
            CloseDropWnd();
        else {
            CreateDropWnd();
            m_bDropped = true;
        }
        return 1;
    case WM_ADVCOMBO_CLOSE:
        // With the window already closed, e.g. by a pick that came first, the close message
        // completes the combo through OnComboComplete; with it open, the message only closes it.
        if (!m_pDropWnd)
            OnComboComplete();
        else
            CloseDropWnd();
        return 1;
    case WM_ADVCOMBO_PICK:
        Pick(int(wParam));
        return 1;
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

void CAdvComboBox::CreateDropWnd()
{
    // A selection beyond the items falls back to the first item, or none in an empty combo, before
    // the list shows.
    if (m_nCurSel >= GetCount())
        m_nCurSel = GetCount() > 0 ? 0 : -1;
    // The window copies m_items, so later changes appear at the next drop-down.
    m_pDropWnd = new CDropWnd(this, m_items);
    if (m_nCurSel >= 0)
        m_pDropWnd->ListBox()->SelectRow(m_nCurSel);
    m_pDropWnd->show();
    Notify(CBN_DROPDOWN);
    update();
}

void CAdvComboBox::CloseDropWnd()
{
    if (!m_pDropWnd)
        return;
    CDropWnd* drop = m_pDropWnd.data();
    // Cleared before hiding, so events raised meanwhile see the combo closed; deleteLater because
    // the call can come from the window's own event handling.
    m_pDropWnd = nullptr;
    drop->hide();
    drop->deleteLater();
    m_bDropped = false;
    update();
    // SELENDCANCEL only without a pick; the flag resets so the next close counts as a cancel
    // again.
    if (!m_bPicked)
        Notify(CBN_SELENDCANCEL);
    m_bPicked = false;
    Notify(CBN_CLOSEUP);
}

void CAdvComboBox::Pick(int row)
{
    const QList<ComboListItem>& items = m_items;
    if (row < 0 || row >= items.size())
        return;
    const QString text = items.at(row).strText;
    m_strShown = text;
    // Found again by text, so with duplicate texts the first match wins over the clicked row.
    m_nCurSel = FindStringExact(-1, text);
    if (m_pEditPart) {
        m_pEditPart->setText(text);
        // After a pick the edit has focus with all text selected, so typing replaces it.
        m_pEditPart->setFocus();
        m_pEditPart->selectAll();
    }
    m_bPicked = true;
    Notify(CBN_SELENDOK);
    update();
    // Closing before SELCHANGE gives the order SELENDOK, CLOSEUP, SELCHANGE.
    if (m_pDropWnd)
        CloseDropWnd();
    Notify(CBN_SELCHANGE_CODE);
}

void CAdvComboBox::SelectPrevNext(bool next)
{
    int found = -1;
    if (next) {
        // Nearest enabled item in that direction; with none, nothing changes or is reported. A
        // selection of -1 starts the forward search at 0.
        for (int i = m_nCurSel + 1; i < GetCount() && found < 0; ++i)
            if (!m_items.at(i).bDisabled)
                found = i;
    } else {
        for (int i = m_nCurSel - 1; i >= 0 && found < 0; --i)
            if (!m_items.at(i).bDisabled)
                found = i;
    }
    if (found < 0 || found == m_nCurSel)
        return;
    m_nCurSel = found;
    setShown(m_items.at(found).strText);
    update();
    Notify(CBN_SELENDOK);
    Notify(CBN_SELCHANGE_CODE);
}

void CAdvComboBox::SelectPage(bool down)
{
    if (GetCount() == 0)
        return;
    // A fixed step of 10 items clamped to the ends, e.g. 25 items with 20 selected pages down to
    // 24; an invalid selection counts as 0.
    const int current = m_nCurSel < 0 || m_nCurSel >= GetCount() ? 0 : m_nCurSel;
    const int target = down ? qMin(current + 10, GetCount() - 1) : qMax(current - 10, 0);
    if (target == m_nCurSel)
        return;
    m_nCurSel = target;
    setShown(m_items.at(target).strText);
    update();
    Notify(CBN_SELENDOK);
    Notify(CBN_SELCHANGE_CODE);
}

void CAdvComboBox::MoveInList(int key)
{
    // Only called while the drop window exists.
    CDropListBox* list = m_pDropWnd->ListBox();
    const int selected = list->currentRow();
    const int last = list->count() - 1;
    const int top = list->verticalScrollBar()->value();
    const int visible = list->VisibleRows();
    switch (key) {
    case Qt::Key_Up:
        // Moves to the nearest enabled row, without wrapping; if every row beyond is disabled the
        // selection stays.
        for (int row = selected - 1; selected > 0 && row >= 0; --row)
            if (list->SelectRow(row))
                break;
        break;
    case Qt::Key_Down:
        for (int row = selected + 1; selected < last && row <= last; ++row)
            if (list->SelectRow(row))
                break;
        break;
    case Qt::Key_PageDown:
        if (selected < 0)
            list->SelectRow(0);
        else if (selected != last)
            list->SelectRow(qMin(selected >= top + visible - 1 ? top + 2 * visible - 2 : top + visible - 1, last));
        break;
    case Qt::Key_PageUp:
        // Goes to the top visible row, or when already there one page up, keeping one row in
        // common.
        if (selected > 0)
            list->SelectRow(selected == top ? qMax(top - visible + 1, 0) : top);
        break;
    default:
        break;
    }
    list->scrollToItem(list->currentItem());
}

void CAdvComboBox::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Alt+Up or Alt+Down toggles the list whether open or closed.
    if ((event->modifiers() & Qt::AltModifier) && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        WindowProc(WM_ADVCOMBO_TOGGLE, 0, 0);
        return;
    }
    if (m_pDropWnd) {
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Picking closes the window, so the close message that follows runs OnComboComplete;
            // with no current row it just cancels.
            if (const int row = m_pDropWnd->ListBox()->currentRow(); row >= 0)
                WindowProc(WM_ADVCOMBO_PICK, WPARAM(row), 0);
            WindowProc(WM_ADVCOMBO_CLOSE, 0, 0);
            return;
        case Qt::Key_Escape:
            // Closing without a pick reports SELENDCANCEL; F4 below does the same.
            CloseDropWnd();
            update();
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            MoveInList(key);
            return;
        case Qt::Key_F4:
            CloseDropWnd();
            return;
        default:
            return;
        }
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter and Escape act on the combo only when it has a notify window.
        if (m_pNotifyWnd)
            OnComboComplete();
        return;
    case Qt::Key_Escape:
        if (m_pNotifyWnd)
            OnComboEscape();
        return;
    case Qt::Key_Up:
        SelectPrevNext(false);
        return;
    case Qt::Key_Down:
        SelectPrevNext(true);
        return;
    case Qt::Key_PageUp:
        SelectPage(false);
        return;
    case Qt::Key_PageDown:
        SelectPage(true);
        return;
    case Qt::Key_F4:
        WindowProc(WM_ADVCOMBO_TOGGLE, 0, 0);
        return;
    default:
        // Typed characters change nothing in the drop-down-list style.
        event->accept();
    }
}

void CAdvComboBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (!hasFocus() && !(m_pEditPart && m_pEditPart->hasFocus()))
        setFocus(Qt::MouseFocusReason);
    const QPoint point = event->position().toPoint();
    // In the list style a click anywhere toggles; when editable only the drop button does.
    if (!IsEditable() || ButtonRect().PtInRect(point.x(), point.y()))
        WindowProc(WM_ADVCOMBO_TOGGLE, 0, 0);
    update();
}

void CAdvComboBox::enterEvent(QEnterEvent*)
{
    m_bHover = true;
    // Only the button repaints, for its hot state in themed drawing.
    update(ButtonRect().toQRect());
}

void CAdvComboBox::leaveEvent(QEvent*)
{
    m_bHover = false;
    update(ButtonRect().toQRect());
}

void CAdvComboBox::wheelEvent(QWheelEvent* event)
{
    event->accept();
    // Summed so small high-resolution deltas act once per 120 units: dropped, the list scrolls 3
    // rows; closed, the selection moves one enabled item, wheel up going back.
    m_nWheelAccum += event->angleDelta().y();
    if (m_pDropWnd) {
        QScrollBar* bar = m_pDropWnd->ListBox()->verticalScrollBar();
        if (m_nWheelAccum >= 120) {
            bar->setValue(qMax(0, bar->value() - 3));
            m_nWheelAccum = 0;
        } else if (m_nWheelAccum <= -120) {
            bar->setValue(qMin(bar->maximum(), bar->value() + 3));
            m_nWheelAccum = 0;
        }
        return;
    }
    if (m_nWheelAccum > 119) {
        SelectPrevNext(false);
        m_nWheelAccum = 0;
    } else if (m_nWheelAccum < -119) {
        SelectPrevNext(true);
        m_nWheelAccum = 0;
    }
}

void CAdvComboBox::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The flag drives the highlight in paintEvent; an editable combo passes focus to the edit,
    // whose focusInEvent clears it again and reports SETFOCUS.
    m_bFocused = true;
    update();
    if (m_pEditPart)
        m_pEditPart->setFocus();
    else
        Notify(CBN_SETFOCUS);
}

void CAdvComboBox::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // The own drop-down taking the activation is no focus loss of the combo.
    if (m_pDropWnd && QApplication::activeWindow() == m_pDropWnd)
        return;
    // The focus highlight goes with the focus.
    m_bFocused = false;
    update();
    // Every real loss of focus ends the combo through OnComboEscape.
    OnComboEscape();
}

void CAdvComboBox::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        if (m_pEditPart)
            m_pEditPart->setEnabled(isEnabled());
        update();
    }
}

CRect CAdvComboBox::ButtonRect() const
{
    const int sbw = scrollBarExtent(this);
    // A strip of scroll bar width at the right, full height.
    return CRect(width() - sbw, 0, width(), height());
}

CRect CAdvComboBox::TextRect() const
{
    // Without the edit's inset, the list style's text area grows 2 pixels left, up and down.
    CRect text(4, 3, width() - 2, height() - 3);
    if (!IsEditable()) {
        text.left -= 2;
        text.top -= 2;
        text.bottom += 2;
    }
    // The text stops short of the drop button.
    text.right = qMin(text.right, ButtonRect().left - 1);
    return text;
}

void CAdvComboBox::paintEvent(QPaintEvent*)
{
    // A valid selection overrides the shown text each paint; m_bRefreshEdit pushes it to the edit
    // only once.
    if (m_nCurSel >= 0 && m_nCurSel < GetCount())
        m_strShown = m_items.at(m_nCurSel).strText;
    if (m_bRefreshEdit && m_pEditPart) {
        m_pEditPart->setText(m_strShown);
        m_pEditPart->setEnabled(isEnabled());
        m_bRefreshEdit = false;
    }
    QPainter painter(this);
    const CRect client = CRect::fromQRect(rect());
    // Recomputed each paint and shrunk to the button face that is drawn.
    m_rcButton = ButtonRect();
    FillSolidRect(painter, client, GetSysColor(isEnabled() ? COLOR_WINDOW : COLOR_BTNFACE));

    if (IsThemed()) {
        HTHEME theme = OpenThemeData(this, QStringLiteral("COMBOBOX"));
        QColor border;
        // When the theme gives no colour, the border falls back to black and the disabled fill to
        // white.
        if (GetThemeColor(theme, CP_DROPDOWNBUTTON, CBXS_NORMAL, TMT_BORDERCOLOR, &border) != S_OK)
            border = Qt::black;
        FrameRect(painter, client, border);
        m_rcButton.DeflateRect(1, 1);
        if (!isEnabled()) {
            QColor fill;
            if (GetThemeColor(theme, CP_DROPDOWNBUTTON, CBXS_DISABLED, TMT_FILLCOLOR, &fill) != S_OK)
                fill = Qt::white;
            CRect inner = client;
            inner.DeflateRect(1, 1);
            inner.right = m_rcButton.left;
            FillSolidRect(painter, inner, GetSysColor(COLOR_BTNFACE));
            FrameRect(painter, inner, fill);
        }
        // Pressed while dropped wins over disabled, which wins over hot.
        const int state = m_bDropped ? CBXS_PRESSED : (!isEnabled() ? CBXS_DISABLED : (m_bHover ? CBXS_HOT : CBXS_NORMAL));
        DrawThemeBackground(theme, &painter, CP_DROPDOWNBUTTON, state, &m_rcButton, nullptr);
        CloseThemeData(theme);
    } else {
        Draw3dRect(painter, client, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
        CRect inner = client;
        inner.DeflateRect(1, 1);
        Draw3dRect(painter, inner, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
        m_rcButton.DeflateRect(2, 2);
        FillSolidRect(painter, m_rcButton, GetSysColor(COLOR_BTNFACE));
        if (m_bDropped) {
            FrameRect(painter, m_rcButton, GetSysColor(COLOR_BTNSHADOW));
        } else {
            Draw3dRect(painter, m_rcButton, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
            CRect face = m_rcButton;
            face.DeflateRect(1, 1);
            Draw3dRect(painter, face, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
        }
        QStyleOption arrow;
        arrow.initFrom(this);
        // The arrow is inset 3 pixels and shifts 1 pixel down and right while dropped, to look
        // pressed.
        arrow.rect = m_rcButton.toQRect().adjusted(3, 3, -3, -3).translated(m_bDropped ? 1 : 0, m_bDropped ? 1 : 0);
        arrow.palette.setColor(QPalette::ButtonText, GetSysColor(isEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);
    }

    // When editable the edit draws the text, so only its font is renewed.
    if (IsEditable()) {
        if (m_pEditPart)
            m_pEditPart->setFont(m_pOwnFont);
        return;
    }
    const CRect text = TextRect();
    QColor fore = GetSysColor(COLOR_BTNTEXT), back = GetSysColor(COLOR_WINDOW);
    // Disabled text is grey; focused and closed it takes the highlight colours.
    if (!isEnabled()) {
        fore = GetSysColor(COLOR_GRAYTEXT);
        back = GetSysColor(COLOR_BTNFACE);
    } else if (m_bFocused && !m_bDropped) {
        fore = GetSysColor(COLOR_HIGHLIGHTTEXT);
        back = GetSysColor(COLOR_HIGHLIGHT);
    }
    FillSolidRect(painter, text, back);
    painter.setFont(m_bOwnFont ? m_pOwnFont : font());
    painter.setPen(fore);
    painter.drawText(text.toQRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_strShown);
}
