/*
 * Holds the Video Sites dialogs and the file prompts they share. The site dialog edits one site of
 * a category copy and stays open until the search string is valid. The name dialog keeps the
 * trimmed name. The import/export dialog lists categories with check boxes: on import they come
 * from a chosen ".seq" file, and OK appends the checked ones to the live table under unique names;
 * on export they come from the live table, and OK writes the checked ones to a file the user
 * picks. A test hook can answer every file prompt.
 */
#include "VideoDialogs.h"

#include "ui_177.h"
#include "ui_57158.h"
#include "ui_57159.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTreeWidget>

namespace {
constexpr UINT kNeedsMarkString = 20016;
const QString kFilter = QStringLiteral("Search Engine Query File (*.seq)");

VideoFileChooser& chooserForTests()
{
    // A function-local static, so the hook stays empty until a test sets it and then lives for the
    // whole process.
    static VideoFileChooser chooser;
    return chooser;
}

// The user's documents, or home where there is no such folder: never the program's working one.
QString startFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString chooseFile(bool save, QWidget* parent, const QString& start)
{
    // A non-empty hook answers in place of any dialog and gets the same arguments.
    if (const VideoFileChooser& chooser = chooserForTests())
        return chooser(save, parent, start);
    QFileDialog dialog(parent, QString(), start, kFilter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The suffix is added before the overwrite question, so the name confirmed is the one written.
    if (save) {
        dialog.setDefaultSuffix(QStringLiteral("seq"));
        dialog.selectFile(QStringLiteral("My Video Sites"));
    }
    // A cancel, or an accepted dialog that yields no file, comes back as an empty string, which
    // callers take as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
} // namespace

void SetVideoFileChooserForTests(VideoFileChooser chooser)
{
    chooserForTests() = std::move(chooser);
}

CVideoRecord::CVideoRecord(bool checked, int icon, const QString& title, const QString& keyword, const QString& domain,
                           int tag)
    : m_icon(icon)
    , m_tag(tag)
{
    setFlags(flags() | Qt::ItemIsUserCheckable);
    setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    setIcon(1, QIcon::fromTheme(QStringLiteral("video-x-generic")));
    setText(2, title);
    setText(3, keyword);
    setText(4, domain);
}

CVideoRecord::CVideoRecord(const QString& text, int tag)
    : m_icon(-1)
    , m_tag(tag)
{
    setFlags(flags() | Qt::ItemIsUserCheckable);
    setCheckState(0, Qt::Unchecked);
    setText(1, text);
}

CVideoSearchDialog::CVideoSearchDialog(const VIDEO_CATEGORY& category, int site, QWidget* parent)
    : CDialog(IDD, &SetupDialogTemplate<Ui::Dialog177>, parent)
    , m_category(category)
    , m_nSite(site)
{
    // The appended empty site makes index GetCount() of the passed category valid: with 3 sites,
    // site 3 edits a new one.
    m_category.AddSite(QString(), QString(), QString(), false);
}

BOOL CVideoSearchDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // An out-of-range site leaves the three boxes as the dialog template has them.
    if (m_nSite >= 0 && m_nSite < m_category.GetCount()) {
        SetDlgItemText(kTitleId, m_category.arrTitles.at(m_nSite));
        SetDlgItemText(kKeywordId, m_category.arrKeywords.at(m_nSite));
        SetDlgItemText(kSearchStringId, m_category.arrSearchStrings.at(m_nSite));
    }
    return TRUE;
}

void CVideoSearchDialog::OnOK()
{
    if (m_nSite < 0 || m_nSite >= m_category.GetCount())
        return;
    const QString search = GetDlgItemText(kSearchStringId).trimmed();
    // The trimmed texts are stored before the check, so Category() holds them even when the dialog
    // stays open on a bad search string.
    m_category.SetSite(m_nSite, GetDlgItemText(kTitleId).trimmed(), search, GetDlgItemText(kKeywordId).trimmed(),
                       false);
    if (IsValidVideoSearchString(search)) {
        CDialog::OnOK();
        return;
    }
    // Only two causes are told apart. With no "%s", the string-table message is shown; otherwise
    // the scheme must be what failed. In both cases the dialog stays open.
    if (!search.contains(QLatin1String("%s")))
        AfxMessageBox(kNeedsMarkString, MB_OK);
    else
        AfxMessageBox(QStringLiteral("The search string must be a web address beginning with http:// or https://."),
                      MB_OK);
}

CVideoCategoryDialog::CVideoCategoryDialog(QWidget* parent)
    : CDialog(IDD, &SetupDialogTemplate<Ui::Dialog57158>, parent)
{
}

void CVideoCategoryDialog::OnOK()
{
    m_strName = GetDlgItemText(kNameId).trimmed();
    CDialog::OnOK();
}

CVideoImportCategoryDialog::CVideoImportCategoryDialog(bool import, QWidget* parent)
    : CDialog(IDD, &SetupDialogTemplate<Ui::Dialog57159>, parent)
    , m_table(new VIDEO_CATEGORY[kVideoCategoryCount])
    , m_bImport(import)
{
}

CVideoImportCategoryDialog::CVideoImportCategoryDialog(const QString& path, QWidget* parent)
    : CDialog(IDD, &SetupDialogTemplate<Ui::Dialog57159>, parent)
    , m_table(new VIDEO_CATEGORY[kVideoCategoryCount])
    , m_bImport(true)
    , m_strPath(path)
{
}

CVideoImportCategoryDialog::~CVideoImportCategoryDialog() = default;

INT_PTR CVideoImportCategoryDialog::DoModal()
{
    // A path given to the constructor skips the prompt. An export never prompts here; it asks for
    // its target on OK.
    if (m_bImport && m_strPath.isEmpty()) {
        m_strPath = chooseFile(false, parentWidget(), startFolder());
        if (m_strPath.isEmpty())
            return IDCANCEL;
    }
    return CDialog::DoModal();
}

BOOL CVideoImportCategoryDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_pList = qobject_cast<QTreeWidget*>(GetDlgItem(kListId));
    // Export lists the live table and import lists what the file yielded. The file is read before
    // the list check, so ImportTable() is filled either way.
    const VIDEO_CATEGORY* source = g_VideoCategories;
    if (m_bImport) {
        ReadVideoCatalogue(m_strPath, m_table.get());
        source = m_table.get();
    }
    if (!m_pList)
        return TRUE;
    m_pList->setColumnCount(2);
    m_pList->setHeaderLabels({QString(), QStringLiteral("Category Name")});
    m_pList->setColumnWidth(0, 10);
    m_pList->setColumnWidth(1, 150);
    m_pList->setSortingEnabled(false);
    // One focus frame round the row; per cell it draws an empty box beside the check box.
    m_pList->setAllColumnsShowFocus(true);
    // Imported sites are shown under their category before the user takes them.
    m_pList->setRootIsDecorated(m_bImport);
    // Rows stop at the first free entry. Each row's tag is its index in the listed table, which
    // importChecked and exportChecked use to find the category again.
    for (int j = 0; j < kVideoCategoryCount && !source[j].strName.isEmpty(); ++j) {
        auto* row = new CVideoRecord(source[j].strName, j);
        if (m_bImport) {
            for (int s = 0; s < source[j].GetCount(); ++s) {
                auto* child = new QTreeWidgetItem(row);
                // Site rows are enabled but not checkable, so only whole categories can be chosen.
                child->setFlags(Qt::ItemIsEnabled);
                child->setText(1, source[j].arrTitles.at(s) + QStringLiteral(" \u2014 ") + source[j].arrSearchStrings.at(s));
            }
        }
        m_pList->addTopLevelItem(row);
    }
    if (m_bImport)
        m_pList->expandAll();
    // The check boxes (after the tree's indentation in import mode) must stay in view.
    m_pList->resizeColumnToContents(0);
    return TRUE;
}

void CVideoImportCategoryDialog::OnOK()
{
    // Without the list control nothing is done, and the dialog stays open.
    if (!m_pList)
        return;
    if (m_bImport)
        importChecked();
    else
        exportChecked();
}

QString UniqueImportedCategoryName(const QString& name)
{
    if (FindVideoCategory(name) < 0)
        return name;
    QString candidate = name + QStringLiteral(" (copy)");
    // Each try is checked against the live table: with "News" and "News (copy)" present, n = 2
    // gives "News (copy 2)".
    for (int n = 2; FindVideoCategory(candidate) >= 0; ++n)
        candidate = name + QStringLiteral(" (copy %1)").arg(n);
    return candidate;
}

void CVideoImportCategoryDialog::importChecked()
{
    QStringList refused;
    for (int r = 0; r < m_pList->topLevelItemCount(); ++r) {
        auto* row = dynamic_cast<CVideoRecord*>(m_pList->topLevelItem(r));
        if (!row)
            return;
        const int t = row->Tag();
        // Unchecked rows, rows whose tag is out of range, and free entries are passed over.
        if (t < 0 || t >= kVideoCategoryCount || !row->IsChecked() || m_table[t].strName.isEmpty())
            continue;
        VIDEO_CATEGORY category = m_table[t];
        // The name is made unique against the table as it now stands, so categories appended
        // earlier in this loop count too.
        category.strName = UniqueImportedCategoryName(category.strName);
        if (!AppendVideoCategory(category))
            refused << m_table[t].strName;
    }
    if (!refused.isEmpty())
        AfxMessageBox(QStringLiteral("The list of categories is full (100 categories). Not imported: %1.")
                          .arg(refused.join(QStringLiteral(", "))),
                      MB_OK | MB_ICONEXCLAMATION);
    // The dialog closes with IDOK even when some or all categories were refused.
    EndDialog(IDOK);
}

void CVideoImportCategoryDialog::exportChecked()
{
    const QString target = chooseFile(true, this, startFolder());
    if (target.isEmpty()) {
        // A cancelled file prompt still closes the dialog as OK, with ExportedPath() left empty.
        EndDialog(IDOK);
        return;
    }
    QList<const VIDEO_CATEGORY*> chosen;
    for (int r = 0; r < m_pList->topLevelItemCount(); ++r) {
        auto* row = dynamic_cast<CVideoRecord*>(m_pList->topLevelItem(r));
        if (!row)
            return;
        const int t = row->Tag();
        if (t < 0 || t >= kVideoCategoryCount || !row->IsChecked())
            continue;
        if (g_VideoCategories[t].strName.isEmpty())
            break;
        // Chosen categories are kept in list order, as pointers into the live table, and are
        // written in that order.
        chosen.append(&g_VideoCategories[t]);
    }
    QString error;
    if (WriteVideoCatalogue(target, chosen, &error))
        m_strExported = target;
    else
        AfxMessageBox(QStringLiteral("The categories could not be exported to %1 (%2).").arg(target, error),
                      MB_OK | MB_ICONEXCLAMATION);
    // The dialog closes with IDOK either way; a failed write shows only as the message and an
    // empty ExportedPath().
    EndDialog(IDOK);
}
