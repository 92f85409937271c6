/*
 * Runs the Themes and Skins options page and the skin list file behind it. Choosing an entry of
 * the theme list calls the host at once, and the two radio buttons write g_Settings.ThemesSkin at
 * once; the skin tree is filled from the list file and changed by Add, Load System Skins and
 * Remove only inside the page. writeList, called by Apply and OK, merges the page's changes since
 * m_storedSkins into the file as it now stands, under a shared lock, and Apply then loads the
 * lowest selected skin. The link hands its address to the host instead of opening it itself.
 */
#include "PageTheme.h"

#include "settings/FrameSettings.h"

#include "platform/framework/MessageBox.h"
#include "platform/framework/StringTable.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/PrivateFiles.h"
#include "platform/os/ReadableFiles.h"
#include "platform/os/SharedList.h"
#include "platform/toolkit/LiteralText.h"
#include "platform/profile/PrivateProfile.h"

#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <algorithm>

using namespace optionsui;

namespace {
// Must match the "[Themes]" header that WriteSkinList writes by hand.
const QString kSection = QStringLiteral("Themes");

QPushButton* addButton(QWidget* parent, int id, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setProperty(kControlIdProperty, id);
    button->setAutoDefault(false);
    return button;
}

// Lays the page out on a four-column grid; the four buttons share row 5, one per column.
void setupTheme(QDialog* page)
{
    auto* grid = new QGridLayout(page);
    auto* intro = new QLabel(QStringLiteral("Change the appearance of Orvella with a range of themes and skins."), page);
    intro->setWordWrap(true);
    grid->addWidget(intro, 0, 0, 1, 4);
    auto* themes = new QRadioButton(QStringLiteral("Themes"), page);
    themes->setProperty(kControlIdProperty, CPageTheme::kThemesRadioId);
    grid->addWidget(themes, 1, 0, 1, 4);
    auto* list = new QComboBox(page);
    list->setProperty(kControlIdProperty, CPageTheme::kThemeListId);
    grid->addWidget(list, 2, 0, 1, 4);
    auto* skins = new QRadioButton(QStringLiteral("Custom Skins"), page);
    skins->setProperty(kControlIdProperty, CPageTheme::kSkinsRadioId);
    grid->addWidget(skins, 3, 0, 1, 4);
    auto* skinList = new QTreeWidget(page);
    skinList->setProperty(kControlIdProperty, CPageTheme::kSkinListId);
    grid->addWidget(skinList, 4, 0, 1, 4);
    grid->addWidget(addButton(page, CPageTheme::kAddId, QStringLiteral("Add...")), 5, 0);
    grid->addWidget(addButton(page, CPageTheme::kRemoveId, QStringLiteral("Remove")), 5, 1);
    grid->addWidget(addButton(page, CPageTheme::kApplyId, QStringLiteral("Apply")), 5, 2);
    grid->addWidget(addButton(page, CPageTheme::kSystemSkinsId, QStringLiteral("Load System Skins")), 5, 3);
    auto* link = new CMisXTHyperLink(QStringLiteral("Find more skins online"), page);
    link->setProperty(kControlIdProperty, CPageTheme::kLinkId);
    grid->addWidget(link, 6, 0, 1, 4);
}
} // namespace

// The link

CMisXTHyperLink::CMisXTHyperLink(const QString& text, QWidget* parent) : QLabel(parent), m_strText(text)
{
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The toolkit's own opening (the desktop's program) is replaced by the browser's tab.
    setOpenExternalLinks(false);
    connect(this, &QLabel::linkActivated, this, [this] { Navigate(); });
    SetURL(QString());
}

void CMisXTHyperLink::SetURL(const QString& address)
{
    m_strUrl = address;
    // The caption is HTML-escaped so characters such as "<" show as typed; the href is a
    // placeholder, as Navigate uses m_strUrl instead.
    setText(QStringLiteral("<a href=\"#\">%1</a>").arg(m_strText.toHtmlEscaped()));
    setToolTip(orv::toolkit::literalTip(address));
}

void CMisXTHyperLink::Navigate()
{
    // With no callback or an empty address a click does nothing, so a page built with an empty
    // search address has a dead link.
    if (m_navigate && !m_strUrl.isEmpty())
        m_navigate(m_strUrl);
}

// Skin files

QString SkinNameOf(const QString& path)
{
    if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')))
        return QString();
    // A list written on another system may hold "\" separators.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    // Example: "C:\Skins\Aero.msstyles" gives name "Aero.msstyles"; with no separator both
    // lastIndexOf calls give -1 and mid(0) keeps the whole path.
    const QString name = path.mid(slash + 1);
    // Shorter names cannot hold the extension; a name of exactly ".msstyles" passes here but
    // yields an empty name, which also counts as no skin.
    if (name.size() < 9)
        return QString();
    const QString extension = name.right(9);
    if (extension.compare(QLatin1String(".msstyles"), Qt::CaseInsensitive) != 0
        && extension.compare(QLatin1String(".cjstyles"), Qt::CaseInsensitive) != 0)
        return QString();
    return name.left(name.size() - 9);
}

QStringList ReadSkinList(const QString& file)
{
    QStringList paths;
    if (file.isEmpty())
        return paths;
    // The walk stops at the first empty value, not the first invalid one: a value naming no skin
    // is skipped and reading goes on with the next key.
    for (int i = 0;; ++i) {
        const QString value = GetPrivateProfileString(kSection, QStringLiteral("theme%1").arg(i), QString(), file);
        if (value.isEmpty())
            break;
        if (!SkinNameOf(value).isEmpty())
            paths.append(value);
    }
    return paths;
}

bool WriteSkinList(const QString& file, const QStringList& paths, QString* error)
{
    if (file.isEmpty()) {
        if (error)
            *error = QStringLiteral("The configuration folder is unknown.");
        return false;
    }
    const QString folder = QFileInfo(file).absolutePath();
    // If the folder cannot be made nothing is written, and the file stays as it was.
    if (!orv::os::ensurePrivateFolder(folder)) {
        if (error)
            *error = QStringLiteral("The folder \"%1\" could not be made.").arg(folder);
        return false;
    }
    // The whole list goes in one atomic write: the old list stays until the new one is on disk.
    QByteArray text = "[Themes]\r\n";
    // Keys are renumbered from theme0 without gaps, so ReadSkinList, which stops at the first
    // missing key, reads every entry back.
    for (qsizetype i = 0; i < paths.size(); ++i)
        text += QStringLiteral("theme%1=%2\r\n").arg(i).arg(paths.at(i)).toUtf8();
    return orv::os::writeFileAtomically(file, text, error);
}

QStringList FindSkinFiles(const QString& folder)
{
    QStringList found;
    const QFileInfo root(folder);
    if (folder.isEmpty() || root.isSymLink() || !root.isDir())
        return found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!SkinNameOf(path).isEmpty())
            found.append(path);
    }
    found.sort();
    return found;
}

// The page

const QList<CPageTheme::ThemeItem>& CPageTheme::ThemeItems()
{
    // Each item's position is its index in the theme combo, so OnSelectTheme and ItemOfTheme index
    // this list directly.
    static const QList<ThemeItem> items{
        {40166, 57509, 6}, {40167, 0, 1},     {40168, 0, 2},     {40169, 0, 3},
        {40170, 0, 4},     {40173, 0, 5},     {50068, 57511, 6}, {50067, 57510, 6},
        {50066, 57509, 6}, {57517, 57519, 6}, {50069, 57512, 6}, {57518, 57520, 6},
    };
    return items;
}

int CPageTheme::ItemOfTheme(int theme, int ribbonStyle)
{
    // Items 1 to 5 hold themes 1 to 5 in order, so such a theme is its own index: theme 3 gives
    // item 3; any theme other than 1 to 6, 0 included, gives -1 and a blank list.
    if (theme >= 1 && theme <= 5)
        return theme;
    if (theme != 6)
        return -1;
    // "Default" (item 0) is never shown as chosen: the colour style names its ribbon item.
    for (int i = 1; i < ThemeItems().size(); ++i) {
        if (ThemeItems().at(i).theme == 6 && ThemeItems().at(i).ribbonStyle == ribbonStyle)
            return i;
    }
    return -1;
}

CPageTheme::CPageTheme(CThemeHost* host, const QString& file, const QString& searchAddress, QWidget* parent)
    : COptionsPage(IDD, &setupTheme, parent), m_host(host), m_strFile(file)
{
    MapCommand(kThemesRadioId, [this] { OnThemes(); });
    MapCommand(kSkinsRadioId, [this] { OnCustomSkins(); });
    MapCommand(kAddId, [this] { OnAdd(); });
    MapCommand(kRemoveId, [this] { OnRemove(); });
    MapCommand(kApplyId, [this] { OnApply(); });
    MapCommand(kSystemSkinsId, [this] { OnLoadSystemSkins(); });
    // activated fires only for a user's choice, so setting the index from showCurrentTheme does
    // not call the host again.
    connect(ThemeList(), &QComboBox::activated, this, [this](int index) { OnSelectTheme(index); });
    Link()->SetURL(searchAddress.isEmpty() ? QString() : searchAddress + QLatin1String(kSkinSearchQuery));
    Link()->SetNavigate([this](const QString& address) {
        if (m_host)
            m_host->OpenUrlInNewTab(address);
    });
}

QComboBox* CPageTheme::ThemeList() const
{
    return qobject_cast<QComboBox*>(GetDlgItem(kThemeListId));
}

QTreeWidget* CPageTheme::SkinList() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItem(kSkinListId));
}

CMisXTHyperLink* CPageTheme::Link() const
{
    return dynamic_cast<CMisXTHyperLink*>(GetDlgItem(kLinkId));
}

BOOL CPageTheme::OnInitDialog()
{
    QComboBox* themes = ThemeList();
    for (const ThemeItem& item : ThemeItems()) {
        QString text;
        LoadResString(text, item.textId);
        themes->addItem(text);
    }
    showCurrentTheme();

    QTreeWidget* skins = SkinList();
    skins->setRootIsDecorated(false);
    skins->setSelectionBehavior(QAbstractItemView::SelectRows);
    skins->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QString name, path;
    LoadResString(name, 151);
    LoadResString(path, 152);
    skins->setHeaderLabels({name, path});
    skins->header()->setSectionResizeMode(QHeaderView::Stretch);
    CheckIndex(this, {kThemesRadioId, kSkinsRadioId}, 0);
    for (const QString& skin : ReadSkinList(m_strFile))
        AddSkin(skin);
    // The baseline writeList compares against: the paths as read, which are the paths AddSkin
    // accepted, since both filter with SkinNameOf.
    m_storedSkins = SkinPaths();

    if (g_Settings.ThemesSkin) {
        CheckIndex(this, {kThemesRadioId, kSkinsRadioId}, 1);
        setSkinMode(true);
        for (int i = 0; i < skins->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = skins->topLevelItem(i);
            // The last used skin is found by name without regard to case; the first match is
            // selected and scrolled into view.
            if (item->text(0).compare(g_Settings.ThemesLastSkinName, Qt::CaseInsensitive) == 0) {
                skins->setCurrentItem(item);
                skins->scrollToItem(item);
                break;
            }
        }
    } else {
        setSkinMode(false);
    }
    return TRUE;
}

void CPageTheme::showCurrentTheme()
{
    ThemeList()->setCurrentIndex(ItemOfTheme(g_Settings.Theme, g_Settings.RibbonStyle));
}

void CPageTheme::setSkinMode(bool skinMode)
{
    ThemeList()->setEnabled(!skinMode);
    for (int id : {kSkinListId, kAddId, kRemoveId, kLinkId, kApplyId, kSystemSkinsId})
        GetDlgItem(id)->setEnabled(skinMode);
}

void CPageTheme::OnThemes()
{
    g_Settings.ThemesSkin = 0;
    setSkinMode(false);
}

void CPageTheme::OnCustomSkins()
{
    g_Settings.ThemesSkin = 1;
    setSkinMode(true);
}

void CPageTheme::OnSelectTheme(int index)
{
    if (index < 0 || index >= ThemeItems().size() || !m_host)
        return;
    const ThemeItem& item = ThemeItems().at(index);
    // The colour style is stored before SetTheme, since the host applies it with the next theme;
    // items with style 0 keep the current one. Example, item 0: SetRibbonStyle(57509), then
    // SetTheme(6).
    if (item.ribbonStyle)
        m_host->SetRibbonStyle(item.ribbonStyle);
    m_host->SetTheme(item.theme);
}

QStringList CPageTheme::SkinPaths() const
{
    QStringList paths;
    QTreeWidget* skins = SkinList();
    for (int i = 0; i < skins->topLevelItemCount(); ++i)
        paths.append(skins->topLevelItem(i)->text(1));
    return paths;
}

void CPageTheme::AddSkin(const QString& path)
{
    const QString name = SkinNameOf(path);
    if (name.isEmpty())
        return;
    // The same path may be listed more than once; nothing here checks for it.
    SkinList()->addTopLevelItem(new QTreeWidgetItem(QStringList{name, path}));
}

void CPageTheme::OnAdd()
{
    if (!m_host)
        return;
    const QString path = m_host->ChooseSkinFile(this);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    AddSkin(path);
}

void CPageTheme::OnRemove()
{
    QTreeWidget* skins = SkinList();
    // Removing from the bottom up keeps the indexes of the items still to be checked;
    // takeTopLevelItem hands over the item, so it is deleted here.
    for (int i = skins->topLevelItemCount() - 1; i >= 0; --i) {
        if (skins->topLevelItem(i)->isSelected())
            delete skins->takeTopLevelItem(i);
    }
}

void CPageTheme::OnLoadSystemSkins()
{
    if (!m_host)
        return;
    // Every skin found is appended, even when already listed; an empty folder from the host finds
    // nothing.
    for (const QString& path : FindSkinFiles(m_host->SystemSkinsFolder()))
        AddSkin(path);
}

void CPageTheme::writeList()
{
    // Another copy may have changed the list since the page read it: the skins this page added
    // or removed are made in the list as it is now.
    const orv::os::SharedListLock lock(QFileInfo(m_strFile).absoluteFilePath());
    // The lock lives until the function returns, covering both the read of the file and the write.
    const QStringList mine = SkinPaths();
    QString error;
    QFile stored(m_strFile);
    // When the file exists but cannot be opened, nothing is written, so the merge never starts
    // from a list that could not be read.
    if (QString why; stored.exists() && !orv::os::openForReading(stored, &why)) {
        AfxMessageBox(QStringLiteral("The list of skins \"%1\" could not be read (%2), so it was not saved.")
                          .arg(m_strFile, why),
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    stored.close();
    const QStringList paths = orv::os::mergeListChange(m_storedSkins, mine, ReadSkinList(m_strFile));
    // On success the page's own list becomes the new baseline, so the next write applies only
    // later changes; on failure the baseline stays and the same changes are merged again next
    // time.
    if (WriteSkinList(m_strFile, paths, &error))
        m_storedSkins = mine;
    else
        AfxMessageBox(QStringLiteral("The list of skins could not be saved to \"%1\": %2").arg(m_strFile, error),
                      MB_OK | MB_ICONEXCLAMATION);
}

void CPageTheme::OnApply()
{
    // The list is written first, so skins added in the page are kept even if loading one fails.
    writeList();
    // The frame's loading records the skin with a skin file's name.
    QTreeWidget* skins = SkinList();
    QString lowest;
    // From the bottom up, the first selected item is the lowest one: with rows 1 and 3 selected,
    // row 3's path is loaded.
    for (int i = skins->topLevelItemCount() - 1; i >= 0; --i) {
        if (skins->topLevelItem(i)->isSelected()) {
            lowest = skins->topLevelItem(i)->text(1);
            break;
        }
    }
    if (lowest.isEmpty() || !m_host)
        return;
    m_host->LoadSkin(lowest);
    // Loading a skin changes the paint theme: the list shows the theme now in use.
    showCurrentTheme();
}

void CPageTheme::OnOK()
{
    writeList();
    COptionsPage::OnOK();
}
