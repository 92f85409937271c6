#pragma once

// The dialogs of the Video Sites page: one site (title, keyword, search string), the name of a
// new category, and the choice of categories to import from or export to a ".seq" file.

#include "VideoSearch.h"

#include "platform/framework/Dialog.h"

#include <QTreeWidgetItem>

#include <functional>
#include <memory>

class QTreeWidget;

// Asks for a catalogue file: `save` for the export target. Empty when the user cancels.
using VideoFileChooser = std::function<QString(bool save, QWidget* parent, const QString& startFolder)>;
// Tests answer the file dialogs with this; an empty function brings the real dialogs back.
void SetVideoFileChooserForTests(VideoFileChooser chooser);

// A row of the video-site and category lists: a check box, an icon, texts and the tag (the index
// of the site or category it shows).
class CVideoRecord : public QTreeWidgetItem
{
public:
    CVideoRecord(bool checked, int icon, const QString& title, const QString& keyword, const QString& domain, int tag);
    CVideoRecord(const QString& text, int tag);

    int Tag() const { return m_tag; }
    bool IsChecked() const { return checkState(0) == Qt::Checked; }
    int IconIndex() const { return m_icon; }

private:
    int m_icon;
    int m_tag;
};

class CVideoSearchDialog : public CDialog
{
public:
    static constexpr UINT IDD = 177;
    static constexpr int kTitleId = 2007;
    static constexpr int kKeywordId = 1022;
    static constexpr int kSearchStringId = 1023;

    // Edits site `site` of a copy of `category`; the copy gets one empty site appended, which is
    // what a new site is edited as (site 0 of an empty category).
    CVideoSearchDialog(const VIDEO_CATEGORY& category, int site, QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    const VIDEO_CATEGORY& Category() const { return m_category; }
    int Site() const { return m_nSite; }

private:
    VIDEO_CATEGORY m_category;
    int m_nSite;
};

class CVideoCategoryDialog : public CDialog
{
public:
    static constexpr UINT IDD = 57158;
    static constexpr int kNameId = 2007;

    explicit CVideoCategoryDialog(QWidget* parent = nullptr);
    void OnOK() override;

    QString m_strName;
};

class CVideoImportCategoryDialog : public CDialog
{
public:
    static constexpr UINT IDD = 57159;
    static constexpr int kListId = 50081;

    // Import (true) or export (false); an import asks for its file first.
    explicit CVideoImportCategoryDialog(bool import, QWidget* parent = nullptr);
    // Import of a given ".seq" file (the document's open operation).
    CVideoImportCategoryDialog(const QString& path, QWidget* parent);
    ~CVideoImportCategoryDialog() override;

    // An import without a path asks for the file before the dialog shows; cancelled, IDCANCEL.
    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    QTreeWidget* List() const { return m_pList; }
    // The categories read from the import file.
    const VIDEO_CATEGORY* ImportTable() const { return m_table.get(); }
    // The file the export wrote; empty when it wrote none.
    QString ExportedPath() const { return m_strExported; }

private:
    void importChecked();
    void exportChecked();

    std::unique_ptr<VIDEO_CATEGORY[]> m_table;
    QTreeWidget* m_pList = nullptr;
    bool m_bImport;
    QString m_strPath;
    QString m_strExported;
};

// The name an imported category takes: the name itself when no category of the catalogue has it,
// else the name with " (copy)", " (copy 2)"... the first that is free, ignoring case.
QString UniqueImportedCategoryName(const QString& name);
