/*
 * Holds the favorites and feeds dialogs, plus helpers that write ".url" favorite files. The
 * export/import dialog checks a source and a destination folder and then copies one into the
 * other. The two search dialogs keep their last settings in file-level globals that outlive each
 * dialog. The RSS, link-properties and bookmark dialogs load their member texts at init and read
 * them back on OK. FavoriteNameFromTitle, WriteFavorite and AddFavoriteHere turn a title and an
 * address into a favorite file and ask before replacing one. Add Favorite and Organize Favorites
 * build their layouts in code and drive a file tree.
 */
#include "FavoriteDialogs.h"

#include "FileTreeCtrl.h"
#include "FileTreeProperties.h"

#include "system/FolderHelpers.h"

#include "platform/framework/MessageBox.h"
#include "platform/os/FileOperations.h"
#include "platform/os/KnownFolders.h"
#include "platform/os/PathNames.h"
#include "platform/os/PrivateFiles.h"
#include "platform/profile/PrivateProfile.h"

#include "ui_180.h"
#include "ui_2009.h"
#include "ui_2010.h"
#include "ui_2011.h"
#include "ui_259.h"
#include "ui_54535.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>

// These are the search dialogs' last settings: read when a dialog opens and written only on OK.
// They start with empty text, URL search off and search from root on.
QString g_strFavSearchText;
BOOL g_bFavSearchUrl = FALSE;
BOOL g_bFavSearchFromRoot = TRUE;
QString g_strFeedsSearchText;
BOOL g_bFeedsSearchFromRoot = TRUE;

namespace {

QString withoutTrailingSlash(QString path)
{
    // Trailing slashes are stripped but a lone "/" is kept, so "/fav//" becomes "/fav" and "/"
    // stays "/".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString lastComponent(const QString& path)
{
    const QString clean = withoutTrailingSlash(path);
    // "/a/b/" gives "b". A path with no slash comes back whole, because lastIndexOf returns -1.
    return clean.mid(clean.lastIndexOf(QLatin1Char('/')) + 1);
}

bool isSameOrInside(const QString& inner, const QString& outer)
{
    // Both paths are resolved through links. A path that does not exist resolves to empty, so a
    // destination not yet made is never counted as inside.
    const QString a = QFileInfo(inner).canonicalFilePath();
    const QString b = QFileInfo(outer).canonicalFilePath();
    if (a.isEmpty() || b.isEmpty())
        return false;
    // Adding the separator keeps /fav2 from counting as inside /fav. When outer is "/", every path
    // counts as inside.
    return a == b || a.startsWith(b == QLatin1String("/") ? b : b + QLatin1Char('/'));
}

bool askReplace(const QString& path)
{
    // No is the default button, so pressing Enter keeps the existing item.
    return AfxMessageBox(QStringLiteral("\"%1\" already exists.\nDo you want to replace it?").arg(lastComponent(path)),
                         MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2)
           == IDYES;
}

QString favoritesRoot()
{
    // The folder has no trailing slash, so callers join names with one '/'.
    return withoutTrailingSlash(orv::os::favoritesFolder());
}

void setChecked(QWidget* box, BOOL on)
{
    if (auto* check = qobject_cast<QCheckBox*>(box))
        check->setChecked(on);
}

BOOL isChecked(QWidget* box)
{
    auto* check = qobject_cast<QCheckBox*>(box);
    // Returns FALSE for a missing control or one that is not a check box.
    return check && check->isChecked() ? TRUE : FALSE;
}

} // namespace

// ---- Export/Import ---------------------------------------------------------------------------

CDlgExpImpFav::CDlgExpImpFav(QWidget* parent) : CDialog(IDD, &SetupDialogTemplate<Ui::Dialog259>, parent)
{
    MapCommand(IDC_SOURCE_BROWSE, [this] { Browse(true); });
    MapCommand(IDC_DESTINATION_BROWSE, [this] { Browse(false); });
}

BOOL CDlgExpImpFav::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The source always starts at the Favorites folder, whatever it held before. The destination
    // keeps what the caller set.
    m_strSource = favoritesRoot();
    SetDlgItemText(IDC_SOURCE, m_strSource);
    SetDlgItemText(IDC_DESTINATION, m_strDestination);
    return TRUE;
}

void CDlgExpImpFav::ReadBack()
{
    m_strSource = GetDlgItemText(IDC_SOURCE).trimmed();
    m_strDestination = GetDlgItemText(IDC_DESTINATION).trimmed();
}

QString CDlgExpImpFav::ChooseFolder(const QString& title, const QString& start)
{
    return QFileDialog::getExistingDirectory(this, title, start, QFileDialog::ShowDirsOnly);
}

void CDlgExpImpFav::Browse(bool source)
{
    // Both fields are read back first, so text typed in the other field survives the rewrite of
    // both fields below.
    ReadBack();
    const QString chosen = ChooseFolder(source ? QStringLiteral("Choose Source Folder") : QStringLiteral("Choose Destination Folder"),
                                        QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    // A cancelled folder choice leaves both fields as they were.
    if (chosen.isEmpty())
        return;
    (source ? m_strSource : m_strDestination) = chosen;
    SetDlgItemText(IDC_SOURCE, m_strSource);
    SetDlgItemText(IDC_DESTINATION, m_strDestination);
}

void CDlgExpImpFav::OnOK()
{
    ReadBack();
    if (m_strSource.isEmpty() || m_strDestination.isEmpty()) {
        AfxMessageBox(QStringLiteral("Choose directories."), MB_OK);
        return;
    }
    // Both paths pass through fromProgramPath and lose their trailing slashes before they are
    // checked and joined.
    const QString source = withoutTrailingSlash(orv::os::fromProgramPath(m_strSource));
    const QString destination = withoutTrailingSlash(orv::os::fromProgramPath(m_strDestination));
    if (!QFileInfo(source).isDir()) {
        AfxMessageBox(QStringLiteral("The source folder \"%1\" does not exist.").arg(source), MB_OK | MB_ICONERROR);
        return;
    }
    // A folder copied into itself would copy without end.
    if (isSameOrInside(destination, source)) {
        AfxMessageBox(QStringLiteral("The destination folder lies inside the source folder."), MB_OK | MB_ICONERROR);
        return;
    }
    // The replace check looks for a folder named like the source inside the destination:
    // /a/Favorites into /b checks /b/Favorites. Declining keeps the dialog open.
    const QString arrival = destination + QLatin1Char('/') + lastComponent(source);
    if (QFileInfo::exists(arrival) && !askReplace(arrival))
        return;
    // The destination and its parents are made first. If that fails, the copy is skipped and the
    // message reports failure.
    const bool copied = QDir().mkpath(destination) && CopyFilesNoConfirm(source, destination);
    if (copied)
        AfxMessageBox(QStringLiteral("Export/Import successful."), MB_OK);
    else
        AfxMessageBox(QStringLiteral("Export/Import failed: \"%1\" could not be copied to \"%2\".").arg(source, destination),
                      MB_OK | MB_ICONERROR);
    // The dialog closes after success or failure, once the message has said which.
    CDialog::OnOK();
}

// ---- Search dialogs --------------------------------------------------------------------------

CDlgFavSearch::CDlgFavSearch(QWidget* parent) : CDialog(IDD, &SetupDialogTemplate<Ui::Dialog2009>, parent)
{
}

BOOL CDlgFavSearch::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_TEXT, g_strFavSearchText);
    setChecked(GetDlgItem(IDC_URL), g_bFavSearchUrl);
    setChecked(GetDlgItem(IDC_FROM_ROOT), g_bFavSearchFromRoot);
    return TRUE;
}

void CDlgFavSearch::OnOK()
{
    // Only OK stores the settings, so Cancel keeps the previous search.
    g_strFavSearchText = GetDlgItemText(IDC_TEXT);
    g_bFavSearchUrl = isChecked(GetDlgItem(IDC_URL));
    g_bFavSearchFromRoot = isChecked(GetDlgItem(IDC_FROM_ROOT));
    CDialog::OnOK();
}

CDlgFeedsSearch::CDlgFeedsSearch(QWidget* parent) : CDialog(IDD, &SetupDialogTemplate<Ui::Dialog2010>, parent)
{
}

BOOL CDlgFeedsSearch::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_TEXT, g_strFeedsSearchText);
    setChecked(GetDlgItem(IDC_FROM_ROOT), g_bFeedsSearchFromRoot);
    return TRUE;
}

void CDlgFeedsSearch::OnOK()
{
    g_strFeedsSearchText = GetDlgItemText(IDC_TEXT);
    g_bFeedsSearchFromRoot = isChecked(GetDlgItem(IDC_FROM_ROOT));
    CDialog::OnOK();
}

// ---- Add RSS ---------------------------------------------------------------------------------

CDlgRSSAdd::CDlgRSSAdd(QWidget* parent) : CDialog(IDD, &SetupDialogTemplate<Ui::Dialog2011>, parent)
{
    // The tree comes from the template and may be null, so every use checks it first.
    m_pTree = qobject_cast<CFileTreeCtrl*>(GetDlgItem(IDC_TREE));
}

BOOL CDlgRSSAdd::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_TITLE, m_strTitle);
    SetDlgItemText(IDC_ADDRESS, m_strAddress);
    const QString config = GetConfigFolder();
    // Without a tree or a config folder, the dialog shows only its two texts.
    if (m_pTree && !config.isEmpty()) {
        m_pTree->SetRootFolder(config + QStringLiteral("RSS"));
        m_pTree->SetShowRootItem(true);
        m_pTree->HideFiles();
        m_pTree->m_bContextMenu = false;
        m_pTree->InitTree();
        // The root item is relabelled "RSS" so it does not show a full path.
        if (QTreeWidgetItem* top = m_pTree->topLevelItem(0))
            top->setText(0, QStringLiteral("RSS"));
        if (!m_strFolder.isEmpty())
            m_pTree->SelectPath(m_strFolder);
    }
    return TRUE;
}

void CDlgRSSAdd::OnOK()
{
    // With nothing selected, the tree's root folder is used. m_strFolder ends with '/' so a file
    // name can be appended, or stays empty when neither folder is known.
    QString folder = m_pTree ? m_pTree->GetSelectedPath() : QString();
    if (folder.isEmpty() && m_pTree)
        folder = m_pTree->GetRootFolder();
    m_strFolder = folder.isEmpty() ? QString() : folder + QLatin1Char('/');
    m_strTitle = GetDlgItemText(IDC_TITLE);
    m_strAddress = GetDlgItemText(IDC_ADDRESS);
    CDialog::OnOK();
}

// ---- Add a Favorite ----------------------------------------------------------------------------

CLinkProperties::CLinkProperties(QWidget* parent) : CDialog(IDD, &SetupDialogTemplate<Ui::Dialog180>, parent)
{
}

BOOL CLinkProperties::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_NAME, m_strName);
    SetDlgItemText(IDC_ADDRESS, m_strAddress);
    SetDlgItemText(IDC_CREATE_IN, m_strCreateIn);
    return TRUE;
}

void CLinkProperties::OnOK()
{
    // m_strCreateIn is only shown to the user and is never read back.
    m_strName = GetDlgItemText(IDC_NAME);
    m_strAddress = GetDlgItemText(IDC_ADDRESS);
    CDialog::OnOK();
}

QString FavoriteNameFromTitle(const QString& title)
{
    QString name = title;
    // Path separators become '-', and ':' and '|' become a space, so "News: A/B" becomes "News
    // A-B".
    name.replace(QLatin1Char('\\'), QLatin1Char('-'));
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.replace(QLatin1Char(':'), QLatin1Char(' '));
    name.replace(QLatin1Char('|'), QLatin1Char(' '));
    // Room for ".url" within the name limit.
    name = orv::os::safePathComponent(name);
    // Characters are cut from the end until the name plus ".url" passes the check. A name that
    // never passes ends up empty, which callers treat as invalid.
    while (!name.isEmpty() && !orv::os::isSafePathComponent(name + QStringLiteral(".url")))
        name.chop(1);
    return name;
}

bool WriteFavorite(const QString& path, const QString& url)
{
    // An address holds no line break (an address is read without them); one pasted with the
    // address must not keep the favorite from being written.
    QString address = url;
    address.remove(u'\r');
    address.remove(u'\n');
    // The address goes into the URL key of the InternetShortcut section. A failed write is
    // reported here, so callers only need to return.
    if (WritePrivateProfileString(QStringLiteral("InternetShortcut"), QStringLiteral("URL"), address, path))
        return true;
    AfxMessageBox(QStringLiteral("The favorite \"%1\" could not be written.").arg(path), MB_OK | MB_ICONERROR);
    return false;
}

bool AddFavoriteHere(QWidget* owner, const QString& folder, const QString& title, const QString& url)
{
    CLinkProperties dialog(owner);
    // Create In shows only the folder's last component. The folder itself is fixed by the caller
    // and cannot be changed in this dialog.
    dialog.m_strCreateIn = lastComponent(folder);
    dialog.m_strName = FavoriteNameFromTitle(title);
    dialog.m_strAddress = url;
    if (dialog.DoModal() != IDOK)
        return false;
    // The name is cleaned again, because the user may have typed characters the title did not
    // have.
    const QString name = FavoriteNameFromTitle(dialog.m_strName);
    if (name.isEmpty()) {
        AfxMessageBox(QStringLiteral("\"%1\" is not a valid name.").arg(dialog.m_strName), MB_OK | MB_ICONERROR);
        return false;
    }
    const QString path = withoutTrailingSlash(orv::os::fromProgramPath(folder)) + QLatin1Char('/') + name + QStringLiteral(".url");
    // Declining to replace returns false without writing anything.
    if (QFileInfo::exists(path) && !askReplace(path))
        return false;
    return WriteFavorite(path, dialog.m_strAddress);
}

// ---- Page Bookmarked -------------------------------------------------------------------------

CPT_FavoriteBookmark::CPT_FavoriteBookmark(QWidget* parent) : CDialog(IDD, &SetupDialogTemplate<Ui::Dialog54535>, parent)
{
    MapCommand(IDC_REMOVE, [this] { OnRemove(); });
    MapCommand(IDC_PROPERTIES, [this] { OnProperties(); });
}

BOOL CPT_FavoriteBookmark::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_NAME, m_strName);
    SetDlgItemText(IDC_FOLDER, m_strFolder);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    // The popup's right edge sits 150 pixels right of the anchor and its top 5 pixels below it. A
    // 300-wide popup with anchor (800, 40) moves to (650, 45).
    move(m_ptAnchor.x() - width() + 150, m_ptAnchor.y() + 5);
    return TRUE;
}

void CPT_FavoriteBookmark::OnRemove()
{
    // An empty path closes the dialog without deleting. A failed delete is reported, and the
    // dialog still ends with IDOK.
    if (!m_strPath.isEmpty() && !orv::os::deleteFile(orv::os::fromProgramPath(m_strPath)))
        AfxMessageBox(QStringLiteral("The bookmark \"%1\" could not be removed.").arg(m_strName), MB_OK | MB_ICONERROR);
    EndDialog(IDOK);
}

void CPT_FavoriteBookmark::OnProperties()
{
    if (m_strPath.isEmpty())
        return;
    // The properties dialog is modal over this popup and works on the same file path.
    CFileProperties properties(orv::os::fromProgramPath(m_strPath), this);
    properties.DoModal();
}

// ---- Our Add Favorite and Organize Favorites -------------------------------------------------

namespace {

QPushButton* makeButton(QDialog* dialog, const char* text, int id)
{
    auto* button = new QPushButton(QString::fromLatin1(text), dialog);
    button->setProperty(kControlIdProperty, id);
    // With auto-default off, only the button made default (OK) takes the Enter key.
    button->setAutoDefault(false);
    return button;
}

void setupAddFavorite(QDialog* dialog)
{
    dialog->setWindowTitle(QStringLiteral("Add Favorite"));
    dialog->resize(380, 360);
    auto* grid = new QGridLayout(dialog);
    auto* name = new QLineEdit(dialog);
    name->setProperty(kControlIdProperty, int(CDlgAddFavorite::IDC_NAME));
    auto* address = new QLineEdit(dialog);
    address->setProperty(kControlIdProperty, int(CDlgAddFavorite::IDC_ADDRESS));
    auto* tree = new CFileTreeCtrl(dialog);
    tree->setProperty(kControlIdProperty, int(CDlgAddFavorite::IDC_TREE));
    // A label shows its mnemonic only with a buddy; without one the '&' is drawn as it stands.
    auto label = [dialog](const char* text, QWidget* buddy) {
        auto* l = new QLabel(QString::fromLatin1(text), dialog);
        l->setBuddy(buddy);
        return l;
    };
    // Each label's buddy is the field its mnemonic moves focus to.
    grid->addWidget(label("&Name:", name), 0, 0);
    grid->addWidget(name, 0, 1, 1, 3);
    grid->addWidget(label("&Address:", address), 1, 0);
    grid->addWidget(address, 1, 1, 1, 3);
    grid->addWidget(label("C&reate In:", tree), 2, 0, 1, 4);
    grid->addWidget(tree, 3, 0, 1, 4);
    grid->addWidget(makeButton(dialog, "New &Folder", CDlgAddFavorite::IDC_NEW_FOLDER), 4, 0, 1, 2);
    QPushButton* ok = makeButton(dialog, "OK", IDOK);
    ok->setDefault(true);
    grid->addWidget(ok, 4, 2);
    grid->addWidget(makeButton(dialog, "Cancel", IDCANCEL), 4, 3);
}

void setupOrganize(QDialog* dialog)
{
    dialog->setWindowTitle(QStringLiteral("Organize Favorites"));
    dialog->resize(420, 400);
    auto* grid = new QGridLayout(dialog);
    auto* tree = new CFileTreeCtrl(dialog);
    tree->setProperty(kControlIdProperty, int(CDlgOrganizeFavorites::IDC_TREE));
    // The tree spans all six rows. The stretch on row 4 pushes Close to the bottom.
    grid->addWidget(tree, 0, 0, 6, 1);
    grid->addWidget(makeButton(dialog, "&Create Folder", CDlgOrganizeFavorites::IDC_CREATE), 0, 1);
    grid->addWidget(makeButton(dialog, "&Rename", CDlgOrganizeFavorites::IDC_RENAME), 1, 1);
    grid->addWidget(makeButton(dialog, "&Delete", CDlgOrganizeFavorites::IDC_DELETE), 2, 1);
    grid->addWidget(makeButton(dialog, "&Properties", CDlgOrganizeFavorites::IDC_PROPERTIES), 3, 1);
    grid->setRowStretch(4, 1);
    grid->addWidget(makeButton(dialog, "Close", IDCANCEL), 5, 1);
}

} // namespace

CDlgAddFavorite::CDlgAddFavorite(const QString& title, const QString& url, QWidget* parent)
    : CDialog(0, &setupAddFavorite, parent), m_strTitle(title), m_strUrl(url)
{
    m_pTree = qobject_cast<CFileTreeCtrl*>(GetDlgItem(IDC_TREE));
    // With no selected item, nullptr is passed and the tree chooses where the new folder goes.
    MapCommand(IDC_NEW_FOLDER, [this] {
        if (m_pTree)
            m_pTree->CreateNewFolder(m_pTree->currentItem() && m_pTree->currentItem()->isSelected() ? m_pTree->currentItem() : nullptr);
    });
}

BOOL CDlgAddFavorite::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_NAME, FavoriteNameFromTitle(m_strTitle));
    SetDlgItemText(IDC_ADDRESS, m_strUrl);
    if (m_pTree) {
        // The tree drops a selected folder that is not on disk, so before the first favorite
        // the Favorites folder itself would vanish from "Create In".
        orv::os::ensurePrivateFolder(favoritesRoot());
        m_pTree->SetRootFolder(favoritesRoot());
        m_pTree->HideFiles();
        m_pTree->m_bAllowCreateFolder = true;
        m_pTree->m_bAllowRename = true;
        m_pTree->m_bContextMenu = false;
        m_pTree->SetShowRootItem(true);
        // The root item is relabelled "Favorites" and made current, so with no other choice the
        // favorite goes to the root.
        if (QTreeWidgetItem* top = m_pTree->topLevelItem(0)) {
            top->setText(0, QStringLiteral("Favorites"));
            m_pTree->setCurrentItem(top);
        }
    }
    return TRUE;
}

void CDlgAddFavorite::OnOK()
{
    const QString typed = GetDlgItemText(IDC_NAME);
    // The typed name is cleaned before use. A name that cleans down to nothing keeps the dialog
    // open after the message.
    const QString name = FavoriteNameFromTitle(typed);
    if (name.isEmpty()) {
        AfxMessageBox(QStringLiteral("\"%1\" is not a valid name.").arg(typed), MB_OK | MB_ICONERROR);
        return;
    }
    QString folder = m_pTree ? m_pTree->GetSelectedPath() : QString();
    // If no folder is selected, or the selected one is gone from disk, the Favorites folder is
    // used.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = favoritesRoot();
    // mkpath also succeeds when the folder already exists. It only fails when the folder cannot be
    // created.
    if (!QDir().mkpath(folder)) {
        AfxMessageBox(QStringLiteral("The folder \"%1\" could not be made.").arg(folder), MB_OK | MB_ICONERROR);
        return;
    }
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".url");
    if (QFileInfo::exists(path) && !askReplace(path))
        return;
    if (!WriteFavorite(path, GetDlgItemText(IDC_ADDRESS)))
        return;
    // m_strWritten is set only after a successful write, so after Cancel or a failure it holds
    // whatever it held before.
    m_strWritten = path;
    CDialog::OnOK();
}

CDlgOrganizeFavorites::CDlgOrganizeFavorites(const QString& folder, QWidget* parent)
    : CDialog(0, &setupOrganize, parent), m_strFolder(folder)
{
    m_pTree = qobject_cast<CFileTreeCtrl*>(GetDlgItem(IDC_TREE));
    // Each button runs the matching tree command on the tree's current selection, as its context
    // menu would.
    MapCommand(IDC_CREATE, [this] { if (m_pTree) m_pTree->ExecuteCommand(CFileTreeCtrl::ID_TREE_CREATE_FOLDER); });
    MapCommand(IDC_RENAME, [this] { if (m_pTree) m_pTree->ExecuteCommand(CFileTreeCtrl::ID_TREE_RENAME); });
    MapCommand(IDC_DELETE, [this] { if (m_pTree) m_pTree->ExecuteCommand(CFileTreeCtrl::ID_TREE_DELETE); });
    MapCommand(IDC_PROPERTIES, [this] { if (m_pTree) m_pTree->ExecuteCommand(CFileTreeCtrl::ID_TREE_PROPERTIES); });
}

BOOL CDlgOrganizeFavorites::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_pTree) {
        // The root is the folder the caller passed, which need not be the Favorites folder.
        m_pTree->SetRootFolder(m_strFolder);
        // Organizing opens nothing: a click selects what Rename, Delete or a drag act on.
        m_pTree->m_bAllowOpen = false;
        m_pTree->m_bAllowRename = m_pTree->m_bAllowDelete = m_pTree->m_bAllowCreateFolder = true;
        m_pTree->m_bAllowDragDrop = true;
        m_pTree->InitTree();
    }
    return TRUE;
}
