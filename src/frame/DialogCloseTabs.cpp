/*
 * Asks before several tabs close at once and keeps its two options in the shared settings. The
 * constructor looks its controls up in the template by id, and each use checks them for null.
 * OnInitDialog fills m_bReopen and m_bDoNotShow from the settings and copies them into the check
 * boxes. The expander flips the stored visibility at once, so the flip is kept even when the
 * dialog is cancelled. OnOK reads the boxes back and writes "Startup" and "ConfirmCloseAll".
 */
#include "DialogCloseTabs.h"

#include "CommandIcons.h"
#include "settings/FrameSettings.h"

#include "platform/framework/StringTable.h"
#include "widgets/ButtonST.h"
#include "widgets/Label.h"

#include "ui_205.h"

#include <QCheckBox>

namespace {

constexpr int IDC_REOPEN = 1032;
constexpr int IDC_DO_NOT_SHOW = 1002;
constexpr int IDC_EXPANDER = 1028;
constexpr int IDC_QUESTION = 1030;
constexpr int IDC_ICON = 1029;

constexpr UINT IDI_OPTIONS_SHOWN = 918;
constexpr UINT IDI_OPTIONS_HIDDEN = 919;
constexpr UINT IDI_QUESTION = 920;
constexpr UINT IDS_SHOW_OPTIONS = 103;
constexpr UINT IDS_HIDE_OPTIONS = 104;

constexpr int kIconSize = 32;

} // namespace

CDialogCloseTabs::CDialogCloseTabs(QWidget* parent)
    : CDialog(IDD, &SetupDialogTemplate<Ui::Dialog205>, parent)
{
    m_wndQuestion = dynamic_cast<CLabel*>(GetDlgItem(IDC_QUESTION));
    m_btnExpander = dynamic_cast<CButtonST*>(GetDlgItem(IDC_EXPANDER));
    m_chkReopen = qobject_cast<QCheckBox*>(GetDlgItem(IDC_REOPEN));
    m_chkDoNotShow = qobject_cast<QCheckBox*>(GetDlgItem(IDC_DO_NOT_SHOW));
    // The template is drawn for its own size: the expander alone changes it.
    setFixedSize(size());
    if (auto* icon = qobject_cast<QLabel*>(GetDlgItem(IDC_ICON)))
        icon->setPixmap(ResourceIcon(IDI_QUESTION).pixmap(kIconSize, kIconSize));
    MapCommand(IDC_EXPANDER, [this] { OnExpander(); });
}

CDialogCloseTabs::~CDialogCloseTabs() = default;

BOOL CDialogCloseTabs::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_wndQuestion)
        m_wndQuestion->SetFontBold();
    // m_bReopen is raised only when "Startup" is 2; any other value leaves its default of 0, so
    // the box starts clear.
    if (g_Settings.Startup == 2)
        m_bReopen = 1;
    m_bDoNotShow = g_Settings.ConfirmCloseAll == 0 ? 1 : 0;
    // The expander is first set to its shown look because the template is laid out with the
    // options visible, and ShowOptions(false) then collapses it from there.
    if (m_btnExpander) {
        m_btnExpander->SetIcon(IDI_OPTIONS_SHOWN);
        m_btnExpander->setText(ResString(IDS_HIDE_OPTIONS));
    }
    // ShowOptions moves things relative to where they are, so it runs only to collapse the full
    // template. Calling it again while hidden would shrink the dialog a second time.
    if (g_Settings.ShowCloseTabsDialogOptions == 0)
        ShowOptions(false);
    UpdateData(false);
    // Enter answers the question: the expander is reached with Tab and never takes Enter.
    if (m_btnExpander) {
        m_btnExpander->setAutoDefault(false);
        m_btnExpander->DrawFlatFocus(true);
    }
    if (QWidget* closeTabs = GetDlgItem(IDOK))
        closeTabs->setFocus();
    return TRUE;
}

void CDialogCloseTabs::OnExpander()
{
    // The new state is stored in the settings before any answer is given, so a later Cancel does
    // not undo it.
    g_Settings.ShowCloseTabsDialogOptions = g_Settings.ShowCloseTabsDialogOptions == 0 ? 1 : 0;
    ShowOptions(g_Settings.ShowCloseTabsDialogOptions == 1);
}

void CDialogCloseTabs::ShowOptions(bool show)
{
    if (m_btnExpander) {
        m_btnExpander->setText(ResString(show ? IDS_HIDE_OPTIONS : IDS_SHOW_OPTIONS));
        m_btnExpander->SetIcon(show ? IDI_OPTIONS_SHOWN : IDI_OPTIONS_HIDDEN);
    }
    for (QCheckBox* box : {m_chkReopen, m_chkDoNotShow}) {
        if (box)
            box->setVisible(show);
    }
    // The shift is relative, so shown and hidden calls must alternate. For example, a template of
    // height 200 becomes 150 when hidden and 200 again when shown, and the buttons move up and
    // down by the same 50.
    const int offset = show ? kOptionsHeight : -kOptionsHeight;
    for (int id : {IDOK, IDCANCEL, IDC_EXPANDER}) {
        if (QWidget* button = GetDlgItem(id))
            button->move(button->x(), button->y() + offset);
    }
    setFixedSize(width(), height() + offset);
}

void CDialogCloseTabs::UpdateData(bool saveAndValidate)
{
    if (saveAndValidate) {
        // A check box missing from the template reads as 0.
        m_bReopen = m_chkReopen && m_chkReopen->isChecked() ? 1 : 0;
        m_bDoNotShow = m_chkDoNotShow && m_chkDoNotShow->isChecked() ? 1 : 0;
        return;
    }
    if (m_chkReopen)
        m_chkReopen->setChecked(m_bReopen != 0);
    if (m_chkDoNotShow)
        m_chkDoNotShow->setChecked(m_bDoNotShow != 0);
}

void CDialogCloseTabs::OnOK()
{
    UpdateData(true);
    // Only 2 or 1 is written, so any other earlier "Startup" value is replaced once OK is pressed.
    g_Settings.Startup = m_bReopen ? 2 : 1;
    g_Settings.ConfirmCloseAll = m_bDoNotShow ? 0 : 1;
    CDialog::OnOK();
}
