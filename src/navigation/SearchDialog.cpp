/*
 * Edits a copy of one ENGINE. OnInitDialog fills the title, keyword and search string fields from
 * m_engine, and OnOK reads them back, closing only when the search string contains "%s".
 */
#include "SearchDialog.h"

#include "ui_177.h"

#include <QLineEdit>

CSearchDialog::CSearchDialog(const ENGINE& engine, QWidget* parent)
    : CDialog(IDD, &SetupDialogTemplate<Ui::Dialog177>, parent)
    , m_engine(engine)
{
}

BOOL CSearchDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(kTitleId, m_engine.title);
    SetDlgItemText(kKeywordId, m_engine.keyword);
    SetDlgItemText(kSearchStringId, m_engine.url);
    return TRUE;
}

void CSearchDialog::OnOK()
{
    m_engine.isChecked = 0;
    m_engine.title = GetDlgItemText(kTitleId);
    m_engine.url = GetDlgItemText(kSearchStringId);
    m_engine.keyword = GetDlgItemText(kKeywordId);
    // The test is case-sensitive; without "%s" a message is shown and the dialog stays open, with
    // m_engine already overwritten from the fields.
    if (m_engine.url.contains(QLatin1String("%s"), Qt::CaseSensitive)) {
        CDialog::OnOK();
        return;
    }
    AfxMessageBox(20016, MB_OK);
}
