/*
 * Implements the add-on prompt dialogs on the CDialog framework: each constructor binds a
 * generated UI template, and OnInitDialog fills controls by numeric id once the base class has
 * built them. CTestLoadingProgress advances one timer-driven step counter and closes itself with
 * OK after the last step. Both OK and Cancel stop that timer before closing. The crash dialog
 * copies its check box back into m_bAlwaysCheck only on OK. CShowProgress centres itself on its
 * owner in Create, and SetProgressText rewrites its three text lines.
 */
#include "AddonPromptDlgs.h"

#include "platform/framework/StringTable.h"

#include "ui_50007.h"
#include "ui_50009.h"
#include "ui_50012.h"
#include "ui_50067.h"

#include <QLabel>
#include <QProgressBar>
#include <QStyle>

namespace {

constexpr int kProgressBar = 50074;
constexpr int kProblemName = 50075;
constexpr int kCrashName = 48833;
constexpr int kAlwaysCheck = 41029;
constexpr int kQuestionIcon = 50008;
constexpr int kProblemIcon = 50013;
constexpr int kStepText = 50076;
constexpr int kLoadingText = 50077;
constexpr int kToolbarsText = 50078;

constexpr UINT_PTR kStepTimer = 1;
constexpr UINT kStepMs = 500;
constexpr int kSteps = 20;

constexpr UINT IDS_ADDONS_LOADING = 57128;
constexpr UINT IDS_ADDON_TOOLBARS_HINT = 57130;

// Puts a 32-pixel standard style icon on the label with the given id; nothing happens when that
// control is missing or is not a QLabel.
void setIcon(CDialog* dialog, int id, QStyle::StandardPixmap pixmap)
{
    if (auto* label = qobject_cast<QLabel*>(dialog->GetDlgItem(id)))
        label->setPixmap(dialog->style()->standardIcon(pixmap, nullptr, dialog).pixmap(32, 32));
}

} // namespace

CTestLoadingProgress::CTestLoadingProgress(QWidget* parent)
    : CDialog(50009, &SetupDialogTemplate<Ui::Dialog50009>, parent)
{
}

BOOL CTestLoadingProgress::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Reset here so a dialog opened again starts from step zero.
    m_nStep = 0;
    if (auto* bar = qobject_cast<QProgressBar*>(GetDlgItem(kProgressBar))) {
        // The range 0..19 with 20 steps means the bar reaches its maximum at tick 19. The dialog
        // closes on tick 20, so a full run is 20 ticks of 500 ms, ten seconds.
        bar->setRange(0, kSteps - 1);
        bar->setValue(0);
    }
    SetTimer(kStepTimer, kStepMs);
    return TRUE;
}

void CTestLoadingProgress::OnTimer(UINT_PTR nIDEvent)
{
    // Timers other than the step timer go to the base class.
    if (nIDEvent != kStepTimer) {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    ++m_nStep;
    if (auto* bar = qobject_cast<QProgressBar*>(GetDlgItem(kProgressBar)))
        bar->setValue(qMin(m_nStep, bar->maximum()));
    // OnOK kills the timer, so no further tick reaches this handler after the dialog ends.
    if (m_nStep >= kSteps)
        OnOK();
}

void CTestLoadingProgress::OnOK()
{
    // Stopping the timer before the base close keeps OnTimer from running on a finished dialog;
    // Cancel does the same.
    KillTimer(kStepTimer);
    CDialog::OnOK();
}

void CTestLoadingProgress::OnCancel()
{
    KillTimer(kStepTimer);
    CDialog::OnCancel();
}

CProblemAddonFound::CProblemAddonFound(QWidget* parent)
    : CDialog(50012, &SetupDialogTemplate<Ui::Dialog50012>, parent)
{
}

BOOL CProblemAddonFound::OnInitDialog()
{
    CDialog::OnInitDialog();
    setIcon(this, kProblemIcon, QStyle::SP_MessageBoxWarning);
    SetDlgItemText(kProblemName, m_strAddonName);
    return TRUE;
}

CUnecpectedCrash::CUnecpectedCrash(QWidget* parent)
    : CDialog(50007, &SetupDialogTemplate<Ui::Dialog50007>, parent)
{
}

BOOL CUnecpectedCrash::OnInitDialog()
{
    CDialog::OnInitDialog();
    setIcon(this, kQuestionIcon, QStyle::SP_MessageBoxQuestion);
    SetDlgItemText(kCrashName, m_strAddonName);
    // The box starts from m_bAlwaysCheck, which defaults to TRUE.
    CheckDlgButton(kAlwaysCheck, m_bAlwaysCheck ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void CUnecpectedCrash::OnOK()
{
    // Read back only on OK, so after Cancel m_bAlwaysCheck keeps the value it had when the dialog
    // opened.
    m_bAlwaysCheck = IsDlgButtonChecked(kAlwaysCheck) == BST_CHECKED ? TRUE : FALSE;
    CDialog::OnOK();
}

CShowProgress::CShowProgress(QWidget* parent) : CDialog(50067, &SetupDialogTemplate<Ui::Dialog50067>, parent)
{
    // A border without a caption.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);
}

BOOL CShowProgress::Create(QWidget* parent)
{
    CDialog::Create(parent);
    // Sized to its contents first so rect() holds the final size; the dialog's centre is then
    // placed on the centre of the owner's top-level frame.
    adjustSize();
    if (QWidget* owner = parentWidget()) {
        const QRect area = owner->window()->frameGeometry();
        move(area.center() - rect().center());
    }
    return TRUE;
}

void CShowProgress::SetProgressText(const QString& text)
{
    // The two fixed lines are set again on every call, together with the step text.
    SetDlgItemText(kStepText, text);
    SetDlgItemText(kLoadingText, ResString(IDS_ADDONS_LOADING));
    SetDlgItemText(kToolbarsText, ResString(IDS_ADDON_TOOLBARS_HINT));
}
