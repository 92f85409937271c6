/*
 * Implements the Updates options page and the delegate that draws its history list. The int
 * members hold the page's working copy of the settings between g_Settings and the controls.
 * Controls are looked up by numeric id each time they are needed. Each history record is attached
 * to its list item under RecordRole as four strings, which the delegate paints in a fixed 65-pixel
 * layout.
 */
#include "PT_UpdaterSettings.h"

#include "UpdateRelease.h"

#include "settings/FrameSettings.h"

#include "platform/framework/StringTable.h"
#include "platform/framework/Wnd.h"

#include "ui_55187.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>

namespace {

constexpr UINT IDC_AUTO_CHECK = 56073;
constexpr UINT IDC_SHOW_PROMPT = 56074;
constexpr UINT IDC_AUTO_INSTALL = 56075;
constexpr UINT IDC_ALERTS = 56076;
constexpr UINT IDC_VERSION = 56049;
constexpr UINT IDC_HISTORY = 41027;
constexpr int kItemHeight = 65;

// Asks for 12-pixel Verdana, with a sans-serif hint for systems that lack it.
QFont verdana(bool bold)
{
    QFont font(QStringLiteral("Verdana"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    font.setBold(bold);
    return font;
}

} // namespace

CPT_UpdaterSettings::CPT_UpdaterSettings(QWidget* parent) : QWidget(parent), m_strHistoryPath(UpdateHistoryPath())
{
    Ui::Dialog55187 ui;
    ui.setupUi(this);
    // The delegate is parented to the list, which then owns it.
    HistoryList()->setItemDelegate(new CUpdateHistoryDelegate(HistoryList()));
    HistoryList()->setUniformItemSizes(true);
    QObject::connect(Button(IDC_AUTO_CHECK), &QAbstractButton::clicked, this, [this] { OnAutoCheck(); });
    // Both radio buttons go to OnWhatToDo, which decides from the prompt button's state rather
    // than from the id passed.
    QObject::connect(Button(IDC_SHOW_PROMPT), &QAbstractButton::clicked, this, [this] { OnWhatToDo(IDC_SHOW_PROMPT); });
    QObject::connect(Button(IDC_AUTO_INSTALL), &QAbstractButton::clicked, this, [this] { OnWhatToDo(IDC_AUTO_INSTALL); });
}

QString CPT_UpdaterSettings::GetTitle() const
{
    return LoadResString(IDD_UPDATER_SETTINGS);
}

QAbstractButton* CPT_UpdaterSettings::Button(UINT nID) const
{
    // The cast gives null when the id is missing or is not a button; callers dereference the
    // result directly, so the form must contain every id used.
    return qobject_cast<QAbstractButton*>(GetDlgItem(this, int(nID)));
}

QListWidget* CPT_UpdaterSettings::HistoryList() const
{
    return qobject_cast<QListWidget*>(GetDlgItem(this, int(IDC_HISTORY)));
}

void CPT_UpdaterSettings::LoadSettings()
{
    m_bAutoCheck = g_Settings.UpdateCheckOnStart;
    // In m_nWhatToDo, 1 means install automatically and any other value means show the prompt.
    m_nWhatToDo = g_Settings.UpdateWhatToDo;
    m_strVersion = GetProgramVersion();
    m_bAlerts = g_Settings.DisplayAlerts;
}

BOOL CPT_UpdaterSettings::OnInitDialog()
{
    Button(IDC_AUTO_CHECK)->setChecked(m_bAutoCheck != 0);
    Button(IDC_ALERTS)->setChecked(m_bAlerts != 0);
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(this, int(IDC_VERSION))))
        edit->setText(m_strVersion);
    // Any value other than 1, including an out-of-range one, checks the prompt button, so exactly
    // one of the two is checked.
    Button(IDC_AUTO_INSTALL)->setChecked(m_nWhatToDo == 1);
    Button(IDC_SHOW_PROMPT)->setChecked(m_nWhatToDo != 1);
    // The what-to-do choice only matters with automatic checking on, so both buttons stay disabled
    // while it is off.
    Button(IDC_SHOW_PROMPT)->setEnabled(m_bAutoCheck != 0);
    Button(IDC_AUTO_INSTALL)->setEnabled(m_bAutoCheck != 0);

    // Read anew each time the page starts.
    QListWidget* list = HistoryList();
    // The list is cleared first so that starting the page again does not add the records a second
    // time.
    list->clear();
    // The result is ignored; ReadUpdateHistory clears the table before it reads, so a failed read
    // shows an empty list.
    ReadUpdateHistory(m_History, m_strHistoryPath);
    for (const UPDATE_HISTORY_ITEM& record : m_History.items) {
        // The name is also the display text, which the delegate tests for blanks and draws alone
        // when the record role is missing.
        auto* item = new QListWidgetItem(record.name, list);
        item->setData(CUpdateHistoryDelegate::RecordRole,
                      QStringList{record.name, record.description, record.installation, record.status});
    }
    return TRUE;
}

void CPT_UpdaterSettings::OnAutoCheck()
{
    m_bAutoCheck = Button(IDC_AUTO_CHECK)->isChecked() ? 1 : 0;
    Button(IDC_SHOW_PROMPT)->setEnabled(m_bAutoCheck != 0);
    Button(IDC_AUTO_INSTALL)->setEnabled(m_bAutoCheck != 0);
}

void CPT_UpdaterSettings::OnWhatToDo(UINT)
{
    // Clicking the auto-install button unchecks the prompt button, so this takes the else branch
    // and sets 1. Setting both states explicitly keeps them exclusive even without a button group.
    if (Button(IDC_SHOW_PROMPT)->isChecked()) {
        m_nWhatToDo = 0;
        Button(IDC_SHOW_PROMPT)->setChecked(true);
        Button(IDC_AUTO_INSTALL)->setChecked(false);
    } else {
        m_nWhatToDo = 1;
        Button(IDC_SHOW_PROMPT)->setChecked(false);
        Button(IDC_AUTO_INSTALL)->setChecked(true);
    }
}

void CPT_UpdaterSettings::OnOK()
{
    // The radio choice is not read here because OnWhatToDo keeps m_nWhatToDo current on every
    // click.
    m_bAutoCheck = Button(IDC_AUTO_CHECK)->isChecked() ? 1 : 0;
    m_bAlerts = Button(IDC_ALERTS)->isChecked() ? 1 : 0;
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(this, int(IDC_VERSION))))
        m_strVersion = edit->text();
}

void CPT_UpdaterSettings::StoreSettings() const
{
    // m_strVersion is not written back; only these three values reach the settings.
    g_Settings.UpdateCheckOnStart = m_bAutoCheck;
    g_Settings.UpdateWhatToDo = m_nWhatToDo;
    g_Settings.DisplayAlerts = m_bAlerts;
}

void CUpdateHistoryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    // A blank display text draws nothing at all, not even the separator line.
    if (text.trimmed().isEmpty())
        return;
    painter->save();
    // All text is indented 5 pixels from the item's left edge.
    QRect rect = option.rect.adjusted(5, 0, 0, 0);
    const QVariant data = index.data(RecordRole);
    painter->setFont(verdana(true));
    painter->setPen(option.palette.color(QPalette::Text));
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    // An item without a record draws its display text alone and beeps; the painter is restored
    // before the beep.
    if (!data.isValid()) {
        painter->drawText(rect, flags, text);
        painter->restore();
        QApplication::beep();
        return;
    }
    const QStringList record = data.toStringList();
    // value() gives an empty string for a missing field, so a short record draws blank lines
    // instead of failing.
    painter->drawText(rect, flags, record.value(0));
    // Lines are 16 pixels apart: the name at 0, the description at 16, the installation text at
    // 32, the status at 48, and the separator at 64 inside the 65-pixel row.
    rect.translate(0, 16);
    painter->setPen(QColor(192, 0, 0));
    painter->drawText(rect, flags, record.value(1));
    rect.translate(0, 16);
    painter->setFont(verdana(false));
    painter->setPen(Qt::black);
    painter->drawText(rect, flags, record.value(2));
    rect.translate(0, 16);
    painter->drawText(rect, flags, record.value(3));
    painter->setPen(QPen(QColor(192, 192, 192), 1));
    const int y = option.rect.top() + 64;
    painter->drawLine(option.rect.left() + 5, y, option.rect.right(), y);
    painter->restore();
}

QSize CUpdateHistoryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The width comes from the base delegate; only the height is fixed.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kItemHeight);
}
