#pragma once

// The "Video Sites" options page: the catalogue's categories in a box, the chosen category's
// sites in a report (tick, icon, title, keyword, domain). Every edit acts on g_VideoCategories at
// once; Cancel puts back the table as it was when the page opened, OK writes "VideoSearch.seq".

#include "VideoDialogs.h"
#include "VideoSearch.h"

#include "platform/framework/Dialog.h"

#include <QHash>
#include <QRect>
#include <QSize>

#include <memory>

class QComboBox;
class QTreeWidget;

class CVideoSearch : public CDialog
{
public:
    static constexpr UINT IDD = 270;
    static constexpr int kCategoryBoxId = 57583;
    static constexpr int kAddCategoryId = 1019;
    static constexpr int kRemoveCategoryId = 2013;
    static constexpr int kImportId = 1020;
    static constexpr int kExportId = 2014;
    static constexpr int kListId = 50081;
    static constexpr int kUpId = 1018;
    static constexpr int kDownId = 2012;
    static constexpr int kAddSiteId = 1017;
    static constexpr int kRemoveSiteId = 2011;
    static constexpr int kEditId = 1021;

    explicit CVideoSearch(QWidget* parent = nullptr);
    ~CVideoSearch() override;

    BOOL OnInitDialog() override;
    // OK of the Options dialog: stores the ticks and writes the catalogue.
    void OnOK() override;
    // Cancel of the Options dialog: the catalogue as it was when the page opened.
    void OnCancel() override;

    void RefreshSiteList(int category);
    void StoreSiteChecks();

    void OnCategoryChange();
    void OnAddSite();
    void OnEditSite();
    void OnRemoveSite();
    void OnSiteUp();
    void OnSiteDown();
    void OnAddCategory();
    void OnRemoveCategory();
    void OnImport();
    void OnExport();

    QTreeWidget* SiteList() const { return m_pList; }
    QComboBox* CategoryBox() const { return m_pCategory; }

    // The domain column's text of a search string.
    static QString SiteDomain(const QString& searchString);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CVideoRecord* selectedRecord(int* row = nullptr) const;
    void selectRow(int row);
    void addMissingNames();
    void moveSite(int delta);

    std::unique_ptr<VIDEO_CATEGORY[]> m_backup;
    int m_nBackupCount = 0;
    QTreeWidget* m_pList = nullptr;
    QComboBox* m_pCategory = nullptr;
    QSize m_templateSize;
    QHash<QWidget*, QRect> m_templatePlaces;
};
