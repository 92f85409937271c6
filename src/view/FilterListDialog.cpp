/*
 * Implements the shared site-list dialog. The constructor finds the list, edit box and help link
 * by control id and maps the buttons. OnInitDialog fills the list from the subclass's
 * InitialEntries and wires the help link. Add, Remove and Remove All change the list box and call
 * the subclass's hooks at once. OnOK passes the items, split into lines, to StoreEntries before
 * closing.
 */
#include "FilterListDialog.h"

#include "platform/os/HelpPages.h"
#include "platform/toolkit/EditListBox.h"
#include "system/FolderHelpers.h"

#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QStyle>
#include <QUrl>

namespace {
constexpr UINT ID_EMPTY_COMMAND = 41029;
const QString kEditListTitle = QStringLiteral(" &Items:");
}

CFilterListDialog::CFilterListDialog(UINT templateId, DialogTemplateSetup setup, int listId, QString helpPage,
                                     QString iconName)
    : CDialog(templateId, setup)
    , m_nListId(listId)
    , m_strHelpPage(std::move(helpPage))
    , m_strIconName(std::move(iconName))
{
    // qobject_cast answers null when a control is missing or of another type, and every method
    // checks these pointers before use.
    m_pList = qobject_cast<QListWidget*>(GetDlgItem(listId));
    m_pEdit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_ADDRESS));
    m_pLink = qobject_cast<QLabel*>(GetDlgItem(IDC_HELP_LINK));
    // The dialog keeps the size of its template and cannot be resized.
    setFixedSize(size());
    MapCommand(IDC_ADD, [this] { OnAdd(); });
    MapCommand(IDC_REMOVE, [this] { OnRemove(); });
    MapCommand(IDC_REMOVE_ALL, [this] { OnRemoveAll(); });
    // This command is given an empty handler, so it does nothing in these dialogs.
    MapCommand(ID_EMPTY_COMMAND, [] {});
}

CFilterListDialog::~CFilterListDialog() = default;

QString CFilterListDialog::HelpPagePath() const
{
    const QString folder = GetProgramFolder();
    // With no program folder or no help page set, the path is empty and OnInitDialog disables the
    // link.
    if (folder.isEmpty() || m_strHelpPage.isEmpty())
        return {};
    const QString page = folder + m_strHelpPage;
    // Only an existing regular file counts; a folder of that name does not.
    return QFileInfo(page).isFile() ? page : QString();
}

BOOL CFilterListDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* icon = findChild<QLabel*>(QStringLiteral("groupIcon"))) {
        // The theme icon is preferred, and the style's information icon is used when the theme
        // lacks it.
        const QIcon image = QIcon::fromTheme(m_strIconName, style()->standardIcon(QStyle::SP_MessageBoxInformation));
        icon->setPixmap(image.pixmap(32, 32));
    }
    if (m_pList) {
        m_pList->clear();
        m_pList->addItems(InitialEntries());
        // The list is filled before the edit list bar is attached, so the bar starts with the
        // initial entries.
        m_pEditList = orv::toolkit::EditListBox::Subclass(m_pList, kEditListTitle);
    }
    // The help page opens in a tab (or through the desktop), never as a command line.
    if (m_pLink) {
        const QString page = HelpPagePath();
        m_pLink->setToolTip(QString());
        if (!page.isEmpty()) {
            // The fully encoded address and the label text are both HTML-escaped, so characters in
            // the path or label cannot break the link markup.
            const QString target = QUrl::fromLocalFile(page).toString(QUrl::FullyEncoded);
            m_pLink->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), m_pLink->text().toHtmlEscaped()));
            m_pLink->setTextFormat(Qt::RichText);
            m_pLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
            // External opening is off, so activating the link reaches only the handler below and
            // ShowHelpPage.
            m_pLink->setOpenExternalLinks(false);
            connect(m_pLink, &QLabel::linkActivated, this, [page] { ShowHelpPage(page); });
        } else {
            m_pLink->setEnabled(false);
        }
    }
    return TRUE;
}

QStringList CFilterListDialog::Items() const
{
    QStringList items;
    if (!m_pList)
        return items;
    for (int row = 0; row < m_pList->count(); ++row)
        items.append(m_pList->item(row)->text());
    return items;
}

int CFilterListDialog::FindStringExact(const QString& text) const
{
    if (!m_pList)
        return -1;
    for (int row = 0; row < m_pList->count(); ++row) {
        // The match ignores case, so "Example.com" is found for "example.com".
        if (m_pList->item(row)->text().compare(text, Qt::CaseInsensitive) == 0)
            return row;
    }
    return -1;
}

QStringList CFilterListDialog::EntriesOfText(const QString& text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
    // A text without line breaks is returned as it is, even when empty. An empty edit box
    // therefore adds one empty item, which OnOK later drops.
    if (!text.contains(lineBreak))
        return {text};
    QStringList entries = text.split(lineBreak);
    // "\r\n" is tried first, so it counts as one break. For example, "a\r\n\r\nb" splits into "a",
    // "", "b" and yields "a", "b".
    entries.removeAll(QString());
    return entries;
}

void CFilterListDialog::OnAdd()
{
    if (!m_pList || !m_pEdit)
        return;
    // Taken as typed: no trimming; the edit box keeps its text. An entry is one line: pasted
    // lines are added one entry each.
    for (const QString& text : EntriesOfText(m_pEdit->text())) {
        // Items added earlier in the same loop are found too, so the pasted text "x\nX" adds only
        // "x".
        if (FindStringExact(text) >= 0)
            continue;
        m_pList->addItem(text);
        OnItemAdded(text);
    }
}

void CFilterListDialog::OnRemove()
{
    if (!m_pList)
        return;
    const QList<QListWidgetItem*> selected = m_pList->selectedItems();
    if (selected.isEmpty())
        return;
    // Only the first selected item is removed.
    QListWidgetItem* current = selected.first();
    const QString text = current->text();
    // takeItem detaches the item from the list, and deleting it frees it.
    delete m_pList->takeItem(m_pList->row(current));
    OnItemRemoved(text);
}

void CFilterListDialog::OnRemoveAll()
{
    if (m_pList)
        m_pList->clear();
    // The hook runs even without a list box.
    OnAllRemoved();
}

void CFilterListDialog::OnOK()
{
    // An item edited in place may have been given several lines: each is an entry.
    QStringList entries;
    for (const QString& item : Items()) {
        // Empty items are skipped, so an item cleared in place is dropped on Close.
        if (!item.isEmpty())
            entries.append(EntriesOfText(item));
    }
    StoreEntries(entries);
    CDialog::OnOK();
}
