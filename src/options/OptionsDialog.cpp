/*
 * Builds an Options dialog from a list of page titles and one visible page at a time, plus the
 * pages' shared key and OK/Cancel handling. COptionsDialog::OnInitDialog moves each added page
 * into the page frame, lists its title with the page pointer as item data, and shows only the page
 * whose row is current. OK first has every page read its controls through UpdateData(true), and
 * only when all succeed runs each page's OnOK and ends the dialog. Pages find their dialog by
 * walking up their parents, so once embedded they hand Esc, Enter, OK and Cancel to it.
 * COptionsPageAdapter wraps a foreign widget and forwards these steps to callbacks it is given.
 */
#include "OptionsDialog.h"

#include "platform/framework/StringTable.h"
#include "platform/toolkit/KeyCaptureEdit.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

// The tab is searched after the removals, so the cut lands on the cleaned text: "&Save
// As...\tCtrl+S" becomes "SaveAs\tCtrl+S", then "SaveAs".
QString CleanCommandCaption(const QString& text)
{
    QString clean = text;
    clean.remove(QLatin1Char('&'));
    clean.remove(QLatin1Char('.'));
    clean.remove(QLatin1Char(' '));
    const qsizetype tab = clean.indexOf(QLatin1Char('\t'));
    if (tab >= 0)
        clean.truncate(tab);
    return clean;
}

namespace {
// Starts at the parent, so a page shown alone, or not yet moved into the dialog's frame, gets null
// and keeps its own dialog behaviour.
COptionsDialog* owningOptionsDialog(const QWidget* page)
{
    for (QWidget* parent = page->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* dialog = dynamic_cast<COptionsDialog*>(parent))
            return dialog;
    }
    return nullptr;
}
} // namespace

// COptionsPage

COptionsPage::COptionsPage(UINT nIDTemplate, DialogTemplateSetup setup, QWidget* parent)
    : CDialog(nIDTemplate, setup, parent)
{
    // The title comes from the string resource with the template's id; it becomes the page's row
    // text in the list.
    LoadResString(m_strTitle, nIDTemplate);
}

COptionsPage::~COptionsPage() = default;

// A plain page has nothing to read, so it never holds the dialog open.
bool COptionsPage::DoDataExchange(bool)
{
    return true;
}

void COptionsPage::OnOK()
{
    // Embedded, nothing happens here: COptionsDialog::OnOK calls this after reading every page and
    // then ends the dialog itself.
    if (!owningOptionsDialog(this))
        CDialog::OnOK();
}

void COptionsPage::OnCancel()
{
    if (!owningOptionsDialog(this))
        CDialog::OnCancel();
}

void COptionsPage::keyPressEvent(QKeyEvent* event)
{
    // Esc belongs to the Options dialog, not to the page's own dialog handling (Ctrl+Tab is
    // the dialog's before any control sees it).
    if (COptionsDialog* dialog = owningOptionsDialog(this)) {
        // Esc cancels the whole Options dialog rather than closing only this page.
        if (event->key() == Qt::Key_Escape) {
            dialog->OnCancel();
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->ignore();
            dialog->OnOK();
            return;
        }
    }
    // Keys that are not handled above, and any key on a page shown alone, get the normal dialog
    // handling.
    CDialog::keyPressEvent(event);
}

// COptionsPageAdapter

COptionsPageAdapter::COptionsPageAdapter(UINT nIDTemplate, QWidget* page, Steps steps)
    : COptionsPage(nIDTemplate), m_page(page), m_steps(std::move(steps))
{
    // A zero-margin layout lets the wrapped widget fill the adapter.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Qt::Widget turns a widget that was its own window into a plain child, and the show that
    // follows makes it visible again after the reparenting.
    m_page->setParent(this, Qt::Widget);
    layout->addWidget(m_page);
    m_page->show();
    // The filter sees key presses on the wrapped widget before that widget handles them itself.
    m_page->installEventFilter(this);
}

bool COptionsPageAdapter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_page && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Returning true consumes the key, so the wrapped widget never runs its own cancel.
        // Outside an Options dialog the key passes on untouched.
        if (key->matches(QKeySequence::Cancel) || key->key() == Qt::Key_Escape) {
            if (COptionsDialog* dialog = owningOptionsDialog(this)) {
                dialog->OnCancel();
                return true;
            }
        }
    }
    return COptionsPage::eventFilter(watched, event);
}

BOOL COptionsPageAdapter::OnInitDialog()
{
    if (m_steps.init)
        m_steps.init();
    return TRUE;
}

bool COptionsPageAdapter::DoDataExchange(bool save)
{
    // Loading always succeeds, and so does saving when no read step was given; otherwise the read
    // step decides.
    return !save || !m_steps.read || m_steps.read();
}

void COptionsPageAdapter::OnOK()
{
    // The base class's end-the-dialog step is replaced entirely, so an adapter never closes
    // itself, even when shown alone.
    if (m_steps.ok)
        m_steps.ok();
}

void COptionsPageAdapter::OnCancel()
{
    if (m_steps.cancel)
        m_steps.cancel();
}

// COptionsList

const QList<UINT>& COptionsList::IconIds()
{
    // Row order of the icons; the list's image slots follow this order.
    static const QList<UINT> ids{913, 920, 915, 197, 200, 914, 238, 57004, 57005, 57027};
    return ids;
}

COptionsList::COptionsList(QWidget* parent) : CListBoxST(parent)
{
    // One transparent 24×24 placeholder per icon id, so the image list has a slot for every row.
    for (qsizetype i = 0; i < IconIds().size(); ++i) {
        QPixmap image(24, 24);
        image.fill(Qt::transparent);
        m_images.append(image);
    }
    SetImageList(m_images);
}

COptionsList::~COptionsList() = default;

// COptionsDialog

namespace {
// Lays out the list in column 0 and the page frame in column 1, with a separator and the buttons
// on rows spanning both columns. The ids set here are how OnInitDialog finds the list and frame
// again through GetDlgItem.
void setupOptionsTemplate(QDialog* dialog)
{
    dialog->setWindowTitle(QStringLiteral("Options"));
    auto* grid = new QGridLayout(dialog);
    auto* list = new COptionsList(dialog);
    list->setProperty(kControlIdProperty, COptionsDialog::kPageListId);
    list->setFixedWidth(170);
    grid->addWidget(list, 0, 0);
    auto* frame = new QFrame(dialog);
    frame->setProperty(kControlIdProperty, COptionsDialog::kPageFrameId);
    frame->setFrameShape(QFrame::NoFrame);
    // This is only the floor. OnInitDialog raises it to fit the largest page.
    frame->setMinimumSize(400, 320);
    auto* pageGrid = new QGridLayout(frame);
    // Every page goes into cell (0, 0) of this grid, so the pages sit on top of one another and
    // only the shown one is visible.
    pageGrid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(frame, 0, 1);
    auto* line = new QFrame(dialog);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, 1, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setProperty(kControlIdProperty, int(IDOK));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setProperty(kControlIdProperty, int(IDCANCEL));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    dialog->resize(594, 418);
}
} // namespace

namespace {
// Ctrl+Tab: 1, the next page; Ctrl+Shift+Tab: -1, the one before; any other key 0.
int pageStep(const QKeyEvent* key)
{
    // Ctrl is required, and Ctrl+Alt is refused.
    if (!(key->modifiers() & Qt::ControlModifier) || (key->modifiers() & Qt::AltModifier))
        return 0;
    // Shift+Tab often arrives as Key_Backtab, so both forms turn back. For example, Ctrl+Shift+Tab
    // gives -1.
    if (key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier)))
        return -1;
    return key->key() == Qt::Key_Tab ? 1 : 0;
}
} // namespace

COptionsDialog::COptionsDialog(QWidget* parent) : CDialog(IDD, &setupOptionsTemplate, parent)
{
    // Ctrl+Tab and Ctrl+Shift+Tab turn the pages from every control of the dialog, before the
    // control (a list, a drop-down) takes the key as its own; a key field takes them as keys.
    QCoreApplication::instance()->installEventFilter(this);
}

bool COptionsDialog::eventFilter(QObject* watched, QEvent* event)
{
    // ShortcutOverride comes before KeyPress. Both are filtered, so that no application shortcut
    // takes Ctrl+Tab first.
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
    auto* widget = key ? qobject_cast<QWidget*>(watched) : nullptr;
    // Only widgets inside this dialog's window count. A key-capture field is left alone so that it
    // can record Ctrl+Tab as a key.
    if (!widget || widget->window() != this || m_Pages.isEmpty() || qobject_cast<orv::toolkit::KeyCaptureEdit*>(widget))
        return CDialog::eventFilter(watched, event);
    const int step = pageStep(static_cast<QKeyEvent*>(event));
    if (step == 0)
        return CDialog::eventFilter(watched, event);
    // The override only claims the key, so that no shortcut takes it; the press turns the page.
    event->accept();
    if (event->type() == QEvent::KeyPress) {
        const int count = int(m_Pages.size());
        // Adding count keeps the left operand non-negative, because % of a negative number is
        // negative in C++. With 3 pages and page 0 shown, -1 gives (0-1+3)%3 = 2. When no row is
        // current, it counts from 0.
        SelectPage((qMax(SelectedPage(), 0) + step + count) % count);
    }
    return true;
}

COptionsDialog::~COptionsDialog()
{
    // Removed first, so that no key event reaches a dialog that is being torn down.
    QCoreApplication::instance()->removeEventFilter(this);
    // The pages belong to the caller: take them out before the dialog's children go.
    for (COptionsPage* page : std::as_const(m_Pages)) {
        if (page && page->parentWidget())
            page->setParent(nullptr);
    }
}

BOOL COptionsDialog::OnInitDialog()
{
    m_wndPageList = dynamic_cast<COptionsList*>(GetDlgItem(kPageListId));
    QWidget* frame = GetDlgItem(kPageFrameId);
    // Activating the layout gives the frame its real geometry before m_rcPage is measured.
    if (layout())
        layout()->activate();
    m_rcPage = frame ? QRect(frame->mapTo(this, QPoint(0, 0)), frame->size()) : QRect();
    auto* pageGrid = frame ? qobject_cast<QGridLayout*>(frame->layout()) : nullptr;
    // A page laid out by positions has no size hint: its template's size is what it needs.
    QSize need = frame ? frame->minimumSize() : QSize();
    for (int i = 0; i < m_Pages.size(); ++i) {
        COptionsPage* page = m_Pages[i];
        // A page that was given an explicit size needs at least that much room.
        if (page->testAttribute(Qt::WA_Resized))
            need = need.expandedTo(page->size());
        // Without a frame the pages go straight into the dialog.
        page->setParent(frame ? frame : static_cast<QWidget*>(this), Qt::Widget);
        page->Create(page->parentWidget());
        if (pageGrid)
            pageGrid->addWidget(page, 0, 0);
        page->hide();
        if (m_wndPageList) {
            // The page pointer is stored as item data. OnSelChangePageList reads it back and
            // checks it against m_Pages.
            m_wndPageList->InsertString(i, page->m_strTitle, i);
            m_wndPageList->SetItemData(i, UINT_PTR(page));
        }
    }
    // The page area holds the largest page: each page shows whole whichever is chosen.
    if (frame) {
        // Size hints are taken after Create, once each page's controls exist; the layout is then
        // activated again and m_rcPage measured again.
        for (COptionsPage* page : std::as_const(m_Pages))
            need = need.expandedTo(page->sizeHint());
        frame->setMinimumSize(need);
        if (layout())
            layout()->activate();
        m_rcPage = QRect(frame->mapTo(this, QPoint(0, 0)), frame->size());
    }
    if (m_wndPageList) {
        // A start index out of range leaves the list's row as it is.
        if (m_nStartPage >= 0 && m_nStartPage < m_Pages.size())
            m_wndPageList->setCurrentRow(m_nStartPage);
        // The connection is made after the start row is set, so that row triggers no signal; the
        // explicit call below shows the start page once.
        connect(m_wndPageList, &QListWidget::currentRowChanged, this, [this] { OnSelChangePageList(); });
    }
    OnSelChangePageList();
    return TRUE;
}

int COptionsDialog::SelectedPage() const
{
    return m_wndPageList ? m_wndPageList->currentRow() : -1;
}

void COptionsDialog::SelectPage(int index)
{
    // When the row really changes, the signal also runs OnSelChangePageList. Running it twice does
    // no harm, since it hides every page and then shows one. The explicit call covers an unchanged
    // row and a dialog without a list.
    if (m_wndPageList)
        m_wndPageList->setCurrentRow(index);
    OnSelChangePageList();
}

void COptionsDialog::OnSelChangePageList()
{
    // Every page is hidden first, so at most one page is visible.
    for (COptionsPage* page : std::as_const(m_Pages))
        page->hide();
    const int row = SelectedPage();
    if (row < 0 || !m_wndPageList)
        return;
    auto* page = reinterpret_cast<COptionsPage*>(m_wndPageList->GetItemData(row));
    // Item data that is not one of this dialog's pages shows nothing.
    if (!m_Pages.contains(page))
        return;
    page->setEnabled(true);
    page->setFocusPolicy(Qt::TabFocus);
    page->show();
}

void COptionsDialog::OnOK()
{
    for (int i = 0; i < m_Pages.size(); ++i) {
        // Pages are read in order. At the first failure that page is shown and the method returns
        // before any page's OnOK, so no page applies anything. For example, if page 2 fails, pages
        // 0 and 1 have been read but their settings are not written.
        if (!m_Pages[i]->UpdateData(true)) {
            SelectPage(i);
            return;
        }
    }
    for (COptionsPage* page : std::as_const(m_Pages))
        page->OnOK();
    EndDialog(IDOK);
}

void COptionsDialog::OnCancel()
{
    // Nothing is read, so values typed on the pages are dropped.
    for (COptionsPage* page : std::as_const(m_Pages))
        page->OnCancel();
    EndDialog(IDOK);
}

// Builders

namespace optionsui {
QCheckBox* AddCheck(QWidget* parent, QBoxLayout* layout, int id, const QString& text)
{
    auto* box = new QCheckBox(text, parent);
    // The id property is what GetDlgItem and Button look up.
    box->setProperty(kControlIdProperty, id);
    layout->addWidget(box);
    return box;
}

QRadioButton* AddRadio(QWidget* parent, QBoxLayout* layout, int id, const QString& text)
{
    auto* radio = new QRadioButton(text, parent);
    radio->setProperty(kControlIdProperty, id);
    layout->addWidget(radio);
    return radio;
}

QAbstractButton* Button(const QWidget* dialog, int id)
{
    return qobject_cast<QAbstractButton*>(GetDlgItem(dialog, id));
}

int CheckedIndex(const QWidget* dialog, const QList<int>& ids)
{
    for (int i = 0; i < ids.size(); ++i) {
        // The first checked button in list order wins. Ids with no button are skipped.
        if (QAbstractButton* button = Button(dialog, ids[i]); button && button->isChecked())
            return i;
    }
    return -1;
}

void CheckIndex(const QWidget* dialog, const QList<int>& ids, int index)
{
    // An index matching no position, such as -1, leaves every button unchecked.
    for (int i = 0; i < ids.size(); ++i) {
        if (QAbstractButton* button = Button(dialog, ids[i])) {
            // Auto-exclusive buttons cannot be unchecked directly.
            const bool exclusive = button->autoExclusive();
            button->setAutoExclusive(false);
            button->setChecked(i == index);
            button->setAutoExclusive(exclusive);
        }
    }
}

int AddSortedItem(QComboBox* box, const QString& text, int data)
{
    int at = 0;
    // The <= comparison steps past equal texts. With "apple", "Banana", "cherry", inserting
    // "banana" passes "Banana" as equal and stops at "cherry", giving 2.
    while (at < box->count() && box->itemText(at).compare(text, Qt::CaseInsensitive) <= 0)
        ++at;
    box->insertItem(at, text, data);
    return at;
}
} // namespace optionsui
