/*
 * Binds the Safety Filter page's controls to the nine setting copies that LoadFrom fills. The
 * constructor maps each click to a handler and pairs each number field with its spin box.
 * OnInitDialog writes the copies into the controls. OnApply reads them back only after both number
 * fields parse, so OnOK closes the page only on valid input.
 */
#include "PhishingSettingsPage.h"

#include "SafetyDialogs.h"

#include "platform/framework/CmdTarget.h"
#include "platform/framework/MessageBox.h"

#include "ui_50106.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>

#include <climits>

namespace {

// The framework's validation message for a field that must hold an integer.
const QString kEnterInteger = QStringLiteral("Please enter an integer.");

// Trims spaces before parsing, so " 7 " gives 7. Empty text, non-numeric text, or text beyond the
// int range such as "99999999999" returns false and leaves *value untouched.
bool ReadInteger(const QString& text, int* value)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    if (ok)
        *value = number;
    return ok;
}

} // namespace

CPT_PhishingSettings::CPT_PhishingSettings(QWidget* parent)
    : CDialog(IDD, &SetupDialogTemplate<Ui::Dialog50106>, parent)
{
    // A page lives inside the Options dialog.
    setWindowFlags(Qt::Widget);
    MapCommand(IDC_ENABLE, [this] { EnableChecks(); });
    MapCommand(IDC_CACHING, [this] { EnableCacheFields(); });
    // The action radios write m_bPrefferedActions at once on a click; OnApply never reads them
    // back from the controls.
    MapCommand(IDC_DO_NOTHING, [this] { m_bPrefferedActions = 1; });
    MapCommand(IDC_DENY, [this] { m_bPrefferedActions = 2; });
    MapCommand(IDC_WARN, [this] { m_bPrefferedActions = 3; });
    MapCommand(IDC_DOWNLOAD, [this] {
        CPT_PhishingDownloader downloader(this);
        downloader.DoModal();
    });
    AttachSpin(IDC_UPDATE_SPIN, IDC_UPDATE_DAYS);
    AttachSpin(IDC_SIZE_SPIN, IDC_MAX_SIZE);
}

// Keeps an edit and its spin box in step both ways, and does nothing when either control is
// missing or of another type.
void CPT_PhishingSettings::AttachSpin(int spinId, int editId)
{
    auto* spin = qobject_cast<QSpinBox*>(GetDlgItem(spinId));
    auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(editId));
    if (!spin || !edit)
        return;
    // Digits only, as the template's number style.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    spin->setRange(0, INT_MAX);
    // Typed text moves the spin only when it parses, and empty text leaves the spin where it was.
    // The blocker stops the spin's valueChanged from rewriting the edit while the user types,
    // which would turn "007" into "7".
    QObject::connect(edit, &QLineEdit::textChanged, spin, [spin](const QString& text) {
        int value = 0;
        if (ReadInteger(text, &value)) {
            const QSignalBlocker block(spin);
            spin->setValue(value);
        }
    });
    QObject::connect(spin, &QSpinBox::valueChanged, edit, [edit](int value) { edit->setText(QString::number(value)); });
}

BOOL CPT_PhishingSettings::OnInitDialog()
{
    CDialog::OnInitDialog();
    CheckDlgButton(IDC_ENABLE, m_bEnableSafetyFilter ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_CHECK_BEFORE, m_bCheckWebSites ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_CHECK_FINAL, m_bCheckDocLoaded ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_CACHING, m_bEnableCaching ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_WELCOME, m_bShowWelcome ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(IDC_UPDATE_DAYS, QString::number(m_iUpdateDays));
    SetDlgItemText(IDC_MAX_SIZE, QString::number(m_iMaxSize));
    // A value of 1 checks Do Nothing, 2 checks Deny, and any other value, 0 included, checks Warn.
    // The member changes only on a click, so a loaded 0 shows Warn yet stays 0 unless a radio is
    // clicked.
    const int checked = m_bPrefferedActions == 1 ? IDC_DO_NOTHING : m_bPrefferedActions == 2 ? IDC_DENY : IDC_WARN;
    for (int id : {IDC_DO_NOTHING, IDC_DENY, IDC_WARN})
        CheckDlgButton(id, id == checked ? BST_CHECKED : BST_UNCHECKED);
    EnableChecks();
    // The cache fields start enabled whatever the caching box says; only a click on it changes them.
    if (QWidget* download = GetDlgItem(IDC_DOWNLOAD))
        download->hide();
    return TRUE;
}

void CPT_PhishingSettings::EnableChecks()
{
    const bool on = IsDlgButtonChecked(IDC_ENABLE) == BST_CHECKED;
    for (int id : {IDC_CHECK_BEFORE, IDC_CHECK_FINAL}) {
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(on);
    }
}

void CPT_PhishingSettings::EnableCacheFields()
{
    const bool on = IsDlgButtonChecked(IDC_CACHING) == BST_CHECKED;
    for (int id : {IDC_UPDATE_DAYS, IDC_MAX_SIZE, IDC_UPDATE_SPIN, IDC_SIZE_SPIN}) {
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(on);
    }
}

// Parses both number fields before writing any member, so a failure leaves every copy unchanged.
// For example, days "30" with an empty size shows the message, focuses the size field and returns
// false. m_bWarnUser has no control here and keeps what LoadFrom gave it.
bool CPT_PhishingSettings::OnApply()
{
    int days = 0;
    int size = 0;
    for (const auto& [id, value] : {std::pair{IDC_UPDATE_DAYS, &days}, std::pair{IDC_MAX_SIZE, &size}}) {
        if (!ReadInteger(GetDlgItemText(id), value)) {
            AfxMessageBox(kEnterInteger, MB_OK | MB_ICONEXCLAMATION);
            if (QWidget* field = GetDlgItem(id))
                field->setFocus();
            return false;
        }
    }
    m_bEnableSafetyFilter = IsDlgButtonChecked(IDC_ENABLE) == BST_CHECKED ? 1 : 0;
    m_bCheckWebSites = IsDlgButtonChecked(IDC_CHECK_BEFORE) == BST_CHECKED ? 1 : 0;
    m_bCheckDocLoaded = IsDlgButtonChecked(IDC_CHECK_FINAL) == BST_CHECKED ? 1 : 0;
    m_bEnableCaching = IsDlgButtonChecked(IDC_CACHING) == BST_CHECKED ? 1 : 0;
    m_bShowWelcome = IsDlgButtonChecked(IDC_WELCOME) == BST_CHECKED ? 1 : 0;
    m_iUpdateDays = days;
    m_iMaxSize = size;
    return true;
}

void CPT_PhishingSettings::OnOK()
{
    // A failed apply keeps the page open, with the focus on the field that failed.
    if (OnApply())
        CDialog::OnOK();
}

void CPT_PhishingSettings::OnCancel()
{
    CDialog::OnCancel();
}
