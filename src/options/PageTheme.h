#pragma once

// The Themes and Skins page: a paint theme chosen in its list applies at once; the list of
// known skin files is kept in "themes.ini" of the Config folder, written whole by Apply and OK.
// Nothing is undone by Cancel.

#include "OptionsDialog.h"

#include <QLabel>
#include <QStringList>

#include <functional>

class QComboBox;
class QTreeWidget;

// The frame's side of the page.
class CThemeHost
{
public:
    virtual ~CThemeHost() = default;
    // Applies and stores a paint theme 0-6.
    virtual void SetTheme(int theme) = 0;
    // Stores the colour style the next theme uses.
    virtual void SetRibbonStyle(int style) = 0;
    // Applies a skin file; false when it could not be loaded (nothing is then recorded).
    virtual bool LoadSkin(const QString& path) = 0;
    // Opens the address in a new tab of the browser.
    virtual void OpenUrlInNewTab(const QString& address) = 0;
    // The file the user chose in an open-file dialog for skins; empty when cancelled.
    virtual QString ChooseSkinFile(QWidget* owner) = 0;
    // The folder "Load System Skins" searches; empty for none.
    virtual QString SystemSkinsFolder() const = 0;
};

// The page's link: its address opens in a new tab of the browser, never in another program.
class CMisXTHyperLink : public QLabel
{
public:
    explicit CMisXTHyperLink(const QString& text, QWidget* parent = nullptr);
    void SetURL(const QString& address);
    QString GetURL() const { return m_strUrl; }
    void SetNavigate(std::function<void(const QString&)> navigate) { m_navigate = std::move(navigate); }
    // What a click does.
    void Navigate();

private:
    QString m_strText;
    QString m_strUrl;
    std::function<void(const QString&)> m_navigate;
};

// The list name of a skin file: its file name without the nine characters of ".msstyles" or
// ".cjstyles" (any case); empty for any other file. A path holding a line break names no
// skin, as it could not be kept in the list file.
QString SkinNameOf(const QString& path);

// The skin paths kept in the list file, in order: keys "theme0", "theme1"... of section
// "Themes" up to the first missing or empty one; values that name no skin file are passed over.
// Values are read whole, however long.
QStringList ReadSkinList(const QString& file);
// Writes the list file whole (temporary file renamed over the old one); false, with the reason,
// when the old file was left as it was.
bool WriteSkinList(const QString& file, const QStringList& paths, QString* error = nullptr);
// The skin files in a folder and all its sub-folders, sorted by path. Links are never followed:
// linked files and folders are passed over, and a folder that is itself a link gives nothing.
QStringList FindSkinFiles(const QString& folder);

class CPageTheme : public COptionsPage
{
public:
    static constexpr UINT IDD = 2006;
    static constexpr int kThemesRadioId = 1069;
    static constexpr int kSkinsRadioId = 1070;
    static constexpr int kThemeListId = 1051;
    static constexpr int kSkinListId = 1000;
    static constexpr int kAddId = 1054;
    static constexpr int kRemoveId = 1029;
    static constexpr int kApplyId = 1030;
    static constexpr int kSystemSkinsId = 1031;
    static constexpr int kLinkId = 1055;
    // The link's search for skins, after the search service's address.
    static constexpr const char* kSkinSearchQuery = "/search?q=msstyles+skins";

    struct ThemeItem
    {
        UINT textId;
        int ribbonStyle; // 0: the item sets no colour style
        int theme;
    };
    static const QList<ThemeItem>& ThemeItems();
    // The theme list's item for a paint theme and colour style, -1 for none.
    static int ItemOfTheme(int theme, int ribbonStyle);

    // file: the skin list file; the link's address is searchAddress + the query above.
    CPageTheme(CThemeHost* host, const QString& file, const QString& searchAddress, QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    void OnThemes();
    void OnCustomSkins();
    void OnSelectTheme(int index);
    void OnAdd();
    void OnRemove();
    void OnApply();
    void OnLoadSystemSkins();

    QComboBox* ThemeList() const;
    QTreeWidget* SkinList() const;
    CMisXTHyperLink* Link() const;
    // The skin list's paths in order.
    QStringList SkinPaths() const;
    void AddSkin(const QString& path);

private:
    void setSkinMode(bool skins);
    void showCurrentTheme();
    void writeList();

    CThemeHost* m_host;
    QString m_strFile;
    // The list as the page last read or wrote it.
    QStringList m_storedSkins;
};
