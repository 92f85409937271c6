/*
 * The search engine box. Its list, filled by FillSearchCombo, holds the engines, then a separator
 * row, then further rows. m_shownText tracks what the box showed before the list or a selection
 * changed it. selectionChanged uses it to decide whether picking an engine keeps the typed words
 * or shows the engine's title. The key hook records Alt, so Alt followed by Enter sets
 * openInNewTab.
 */
#include "ComboBoxSearch.h"

#include "SearchEngines.h"

#include <QAbstractItemView>
#include <algorithm>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QStyledItemDelegate>

// An Alt press sets it and the next other key clears it. Being global, it is shared by every
// search box.
BYTE g_SearchAltDown = 0;

namespace {

// Draws the separator row (the row after the engines) as a thin line; other rows as usual.
class SearchRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The row right after the last engine is the separator. It is drawn as a one-pixel line at
        // mid-height, inset two pixels on each side and shaded from Mid to Dark.
        if (index.row() != int(g_SearchEngines.size())) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QRect row = option.rect;
        const QRect line(row.left() + 2, row.top() + row.height() / 2, row.width() - 4, 1);
        QLinearGradient gradient(line.topLeft(), line.topRight());
        gradient.setColorAt(0, option.palette.color(QPalette::Mid));
        gradient.setColorAt(1, option.palette.color(QPalette::Dark));
        painter->fillRect(line, gradient);
    }
};

} // namespace

CComboBoxSearch::CComboBoxSearch(int id)
    : ComboBoxControl(id)
{
    setEditable(true);
    if (QComboBox* combo = comboBox()) {
        combo->setCompleter(nullptr);
        // With no completer and no insertion, Enter never adds the typed words to the engine list.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setItemDelegate(new SearchRowDelegate(combo));
    }
    if (QLineEdit* edit = lineEdit())
        connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) { m_shownText = text; });
    FillSearchCombo(this);
    if (!g_SearchEngines.isEmpty()) {
        currentEngine = 0;
        setHint(g_SearchEngines[0].title);
    } else {
        currentEngine = -1;
    }
    openInNewTab = FALSE;
    SelectCheckedEngine();
    // Without a ticked engine no row is selected: the box starts empty, its hint naming the
    // first engine.
    const bool ticked = std::any_of(g_SearchEngines.cbegin(), g_SearchEngines.cend(),
                                    [](const ENGINE& engine) { return engine.isChecked != 0; });
    if (!ticked) {
        setCurSel(-1);
        setEditText(QString());
        rememberText();
    }
}

void CComboBoxSearch::EndRefill()
{
    if (m_refilling > 0)
        --m_refilling;
    rememberText();
}

void CComboBoxSearch::rememberText()
{
    m_shownText = editText();
}

void CComboBoxSearch::SelectCheckedEngine()
{
    currentEngine = 0;
    // Scanning from the end makes the last ticked engine win: ticks on 1 and 3 select 3. With none
    // ticked, currentEngine is 0 and only row 0's icon is set.
    for (int i = int(g_SearchEngines.size()) - 1; i >= 0; --i) {
        if (!g_SearchEngines[i].isChecked)
            continue;
        currentEngine = i;
        setCurSel(i);
        selectionChanged(i);
        SetSearchIcon(i);
        return;
    }
    SetSearchIcon(0);
}

void CComboBoxSearch::SetSearchIcon(int row)
{
    if (row < 0)
        return;
    if (row < int(g_SearchEngines.size())) {
        const QComboBox* combo = comboBox();
        // The icon follows where the engine's title stands in the list (exact text, any case), not
        // the engine's index in g_SearchEngines. A title that is not listed leaves the icon as it
        // is.
        const int found = combo ? combo->findText(g_SearchEngines[row].title, Qt::MatchFixedString) : -1;
        if (found < 0)
            return;
        setEditIconId(kSearchImageBase + found);
        return;
    }
    setEditIconId(kSearchImageBase + row);
}

void CComboBoxSearch::selectionChanged(int index)
{
    const QComboBox* combo = comboBox();
    const bool focused = combo && (combo->hasFocus() || (lineEdit() && lineEdit()->hasFocus()));
    // The row's text replaces the shown text in two cases: the box showed nothing and has no
    // focus, or it showed just the current hint (the title of the row picked before). Otherwise
    // the typed words stay.
    const bool replace = (m_shownText.isEmpty() && !focused) || m_shownText == hint();
    currentEngine = index;
    const int engines = int(g_SearchEngines.size());
    if (index < engines) {
        setHint(index >= 0 ? g_SearchEngines[index].title : QString());
        if (replace && index >= 0)
            setEditText(string(index));
        else
            setEditText(m_shownText);
        SetSearchIcon(index);
        rememberText();
        return;
    }
    const QString rowText = string(index);
    setHint(rowText);
    // Picking the separator row jumps back to the first engine.
    if (rowText.contains(QLatin1String("_______"))) {
        setCurSel(0);
        selectionChanged(0);
        return;
    }
    setEditText(replace ? rowText : m_shownText);
    SetSearchIcon(index);
    rememberText();
}

bool CComboBoxSearch::keyPressed(QKeyEvent* event)
{
    openInNewTab = FALSE;
    // The list may change the text on a key (arrows pick a row): what the box showed counts.
    rememberText();
    const int key = event->key();
    if (key == Qt::Key_Alt) {
        g_SearchAltDown = 1;
        return false;
    }
    // Alt then Enter opens the search in a new tab, and any key in between clears the Alt mark.
    // Returning false lets every key reach the box.
    if (g_SearchAltDown && (key == Qt::Key_Return || key == Qt::Key_Enter))
        openInNewTab = TRUE;
    g_SearchAltDown = 0;
    return false;
}

void CComboBoxSearch::dropButtonPressed()
{
    rememberText();
    // The shown text is saved first, then the list is rebuilt before it opens, so changes to the
    // engines show.
    FillSearchCombo(this);
    ComboBoxControl::dropButtonPressed();
}

orv::toolkit::Control* CComboBoxSearch::copy() const
{
    // The new box runs the full construction, including filling and selecting, before copyFrom
    // copies this box's state.
    auto* made = new CComboBoxSearch(id());
    made->copyFrom(*this);
    return made;
}
