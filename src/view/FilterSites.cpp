/*
 * Implements the Compatibility View Settings dialog on the shared list dialog. The list opens with
 * g_CompatViewSites, each of the Add, Remove and Remove All hooks writes the registry list at
 * once, and Close replaces only the process-wide copy.
 */
#include "FilterSites.h"

#include "settings/CompatViewList.h"

#include "ui_2016.h"

#include <QLineEdit>
#include <QListWidget>

QStringList g_CompatViewSites;

void ReloadCompatViewSites()
{
    // The copy is emptied first, so a reload never keeps stale sites.
    g_CompatViewSites.clear();
    g_CompatViewSites.append(LoadCompatViewList());
}

CFilterSites::CFilterSites(QString activeUrl)
    : CFilterListDialog(IDD, &SetupDialogTemplate<Ui::Dialog2016>, IDC_LIST,
                        QStringLiteral("FennickHelp/compatibilityview.htm"), QStringLiteral("view-list-details"))
    , m_strActiveUrl(std::move(activeUrl))
{
}

BOOL CFilterSites::OnInitDialog()
{
    CFilterListDialog::OnInitDialog();
    if (!m_strActiveUrl.isEmpty()) {
        // The active tab's domain is placed in the edit box, and selected when it is listed
        // already (the test ignores case), so one click adds or locates it.
        const QString domain = GetCompatViewDomain(m_strActiveUrl);
        const int row = FindStringExact(domain);
        if (row >= 0 && ListBox())
            ListBox()->setCurrentRow(row);
        if (AddressEdit())
            AddressEdit()->setText(domain);
    }
    return TRUE;
}

QStringList CFilterSites::InitialEntries() const
{
    return g_CompatViewSites;
}

void CFilterSites::OnItemAdded(const QString& text)
{
    AddCompatViewSite(text);
    // Only the active tab's own site needs the page shown anew.
    if (!m_strActiveUrl.isEmpty() && text == GetCompatViewDomain(m_strActiveUrl))
        m_bChanged = true;
}

void CFilterSites::OnItemRemoved(const QString& text)
{
    RemoveCompatViewSite(text);
    m_bChanged = true;
}

void CFilterSites::OnAllRemoved()
{
    ClearCompatViewList();
    m_bChanged = true;
}

void CFilterSites::StoreEntries(const QStringList& entries)
{
    // Cancel never reaches this point, so after it the copy can differ from the registry list that
    // the hooks already changed.
    g_CompatViewSites = entries;
}
