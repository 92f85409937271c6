/*
 * Builds and runs two option pages, Cloaking and Downloads, each laid out by its own setup
 * function and tied to g_Settings. Each page loads the settings in OnInitDialog, enables or
 * disables its dependent controls as its switches change, validates in DoDataExchange(true), and
 * writes the settings in OnOK before handing on to COptionsPage::OnOK. The Cloaking page keeps a
 * transparency edit, spin and slider in step. It applies transparency through the host while the
 * device is enabled, and writes the enable flag as soon as a radio is clicked. The Downloads page
 * shows the desktop folder as a word and turns it back into the host's path only on OK.
 */
#include "PageCloaking.h"

#include "settings/FrameSettings.h"
#include "widgets/MisEdit.h"
#include "platform/toolkit/UpDownControl.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace optionsui;

namespace {
// This word stands in the folder edit in place of the host's desktop path; CPageDownloads::OnOK
// maps it back.
const QString kDesktopWord = QStringLiteral("Desktop");

// A box for a whole number. The Cloaking page's boxes take Enter as a step to the next control,
// so a number typed there is never taken as the whole dialog's OK.
QLineEdit* addDigitsEdit(QWidget* parent, QBoxLayout* layout, int id, int maxDigits, bool enterMovesOn = false)
{
    // The pattern allows up to maxDigits digits, empty included. With 3 digits the transparency
    // edit accepts "999", so values above 100 can be typed and are refused later by
    // DoDataExchange.
    QLineEdit* edit = enterMovesOn ? new CMisEdit(parent) : new QLineEdit(parent);
    edit->setProperty(kControlIdProperty, id);
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{0,%1}").arg(maxDigits)), edit));
    edit->setMaximumWidth(60);
    layout->addWidget(edit);
    return edit;
}

// A spin control beside its edit: only its arrows show; moving it writes the edit.
QSpinBox* addSpin(QWidget* parent, QBoxLayout* layout, int id, int low, int high, bool wrapping, QLineEdit* buddy)
{
    auto* spin = new orv::toolkit::UpDownControl(parent);
    spin->setProperty(kControlIdProperty, id);
    spin->setRange(low, high);
    spin->setWrapping(wrapping);
    spin->setFixedWidth(spin->sizeHint().width());
    layout->addWidget(spin);
    // Comparing before writing stops a loop in which the edit's textChanged would set the spin
    // again.
    QObject::connect(spin, &QSpinBox::valueChanged, buddy, [buddy](int value) {
        if (buddy->text() != QString::number(value))
            buddy->setText(QString::number(value));
    });
    QObject::connect(buddy, &QLineEdit::textChanged, spin, [spin](const QString& text) {
        // Blocking stops the value change from echoing back into the edit. QSpinBox::setValue
        // clamps to the range, and empty text reads as 0. So typing "250" moves the transparency
        // spin to 100 while the edit keeps "250".
        const QSignalBlocker block(spin);
        spin->setValue(text.toInt());
    });
    return spin;
}

// Leading decimal digits; empty reads as 0.
int leadingNumber(const QString& text)
{
    // "42abc" gives 42 and "" gives 0. Digits too many for an int, such as "99999999999", fail
    // toInt and give INT_MAX, which fails every range check.
    qsizetype end = 0;
    while (end < text.size() && text[end].isDigit())
        ++end;
    bool ok = false;
    const int value = text.left(end).toInt(&ok);
    return ok ? value : (end == 0 ? 0 : INT_MAX);
}

void setupCloaking(QDialog* page)
{
    // The slider's range is not set here; OnInitDialog sets it before giving it a value.
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(
        QStringLiteral("This feature helps ensure your privacy when browsing secure web pages."), page));
    auto* state = new QGroupBox(QStringLiteral("Cloaking Device"), page);
    auto* stateLayout = new QVBoxLayout(state);
    auto* choice = new QHBoxLayout;
    AddRadio(state, choice, CPageCloaking::kEnabledId, QStringLiteral("&Enabled"));
    AddRadio(state, choice, CPageCloaking::kDisabledId, QStringLiteral("&Disabled"));
    stateLayout->addLayout(choice);
    AddCheck(state, stateLayout, CPageCloaking::kPromptId, QStringLiteral("&Prompt when enabled"));
    AddCheck(state, stateLayout, CPageCloaking::kDisableOnStartId,
             QStringLiteral("Disable the Cloaking Device when Orvella &starts"));
    auto* transparency = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Transparency % (Global)"), state);
    label->setProperty(kControlIdProperty, CPageCloaking::kTransparencyLabelId);
    transparency->addWidget(label);
    QLineEdit* edit = addDigitsEdit(state, transparency, CPageCloaking::kTransparencyEditId, 3, true);
    addSpin(state, transparency, CPageCloaking::kTransparencySpinId, 0, 100, false, edit);
    auto* slider = new QSlider(Qt::Horizontal, state);
    slider->setProperty(kControlIdProperty, CPageCloaking::kSliderId);
    slider->setTickPosition(QSlider::NoTicks);
    // Stretch factor 1 gives the slider the spare width of the row.
    transparency->addWidget(slider, 1);
    stateLayout->addLayout(transparency);
    layout->addWidget(state);

    auto* inactivity = new QGroupBox(QStringLiteral("Browser Inactivity"), page);
    auto* inactivityLayout = new QVBoxLayout(inactivity);
    auto* wait = new QHBoxLayout;
    auto* waitLabel = new QLabel(QStringLiteral("&Wait:"), inactivity);
    wait->addWidget(waitLabel);
    QLineEdit* waitEdit = addDigitsEdit(inactivity, wait, CPageCloaking::kWaitEditId, 3, true);
    waitLabel->setBuddy(waitEdit);
    // The wait spin wraps, so stepping up from 600 returns to 0.
    addSpin(inactivity, wait, CPageCloaking::kWaitSpinId, 0, 600, true, waitEdit);
    wait->addWidget(new QLabel(QStringLiteral("minutes"), inactivity));
    wait->addStretch();
    inactivityLayout->addLayout(wait);
    // The radios take their ids from InactivityIds in order, so a radio's position is the value
    // stored in CloakingDeviceBI.
    AddRadio(inactivity, inactivityLayout, CPageCloaking::InactivityIds()[0], QStringLiteral("Disable the &Cloaking Device"));
    AddRadio(inactivity, inactivityLayout, CPageCloaking::InactivityIds()[1],
             QStringLiteral("&Make 100% transparent (screensaver)"));
    AddRadio(inactivity, inactivityLayout, CPageCloaking::InactivityIds()[2], QStringLiteral("Do &nothing"));
    layout->addWidget(inactivity);
    layout->addStretch();
}

void setupDownloads(QDialog* page)
{
    auto* outer = new QVBoxLayout(page);
    AddCheck(page, outer, CPageDownloads::kUseDMId, QStringLiteral("&Use internal Download Manager"));
    auto* group = new QGroupBox(QStringLiteral("Download Manager"), page);
    group->setProperty(kControlIdProperty, CPageDownloads::kGroupId);
    auto* layout = new QVBoxLayout(group);
    AddCheck(group, layout, CPageDownloads::kShowWindowId,
             QStringLiteral("&Show the Downloads window when downloading a file"));
    AddCheck(group, layout, CPageDownloads::kCloseId, QStringLiteral("&Close it when all downloads are finished "));
    auto* saveTo = new QHBoxLayout;
    // This radio and the Ask radio sit in different layouts but share the group box as parent,
    // which is what makes them exclusive with each other.
    AddRadio(group, saveTo, CPageDownloads::kSaveToId, QStringLiteral("Sa&ve files to"));
    auto* folder = new QLineEdit(group);
    folder->setProperty(kControlIdProperty, CPageDownloads::kFolderEditId);
    saveTo->addWidget(folder, 1);
    auto* browse = new QPushButton(QStringLiteral("&Browse"), group);
    browse->setProperty(kControlIdProperty, CPageDownloads::kBrowseId);
    // Keeps Browse from becoming the default button when it has focus, so Enter does not open the
    // folder chooser.
    browse->setAutoDefault(false);
    saveTo->addWidget(browse);
    layout->addLayout(saveTo);
    AddRadio(group, layout, CPageDownloads::kAskId, QStringLiteral("Always ask me where to save files"));
    auto* speed = new QHBoxLayout;
    AddCheck(group, speed, CPageDownloads::kSpeedLimitId, QStringLiteral("&Speed limit"));
    addDigitsEdit(group, speed, CPageDownloads::kSpeedEditId, 7);
    auto* unit = new QLabel(QStringLiteral("KB/s"), group);
    unit->setProperty(kControlIdProperty, CPageDownloads::kSpeedUnitId);
    speed->addWidget(unit);
    speed->addStretch();
    layout->addLayout(speed);
    outer->addWidget(group);
    outer->addStretch();
}

bool checked(const QWidget* page, int id)
{
    QAbstractButton* box = Button(page, id);
    // A missing id, or a control that is not a button, reads as unchecked.
    return box && box->isChecked();
}

void enable(const QWidget* page, int id, bool on)
{
    // Ids without a control are skipped silently.
    if (QWidget* control = GetDlgItem(page, id))
        control->setEnabled(on);
}
} // namespace

// Cloaking Device

const QList<int>& CPageCloaking::InactivityIds()
{
    // The position of an id in this list is the stored CloakingDeviceBI value.
    static const QList<int> ids{1042, 1043, 1044};
    return ids;
}

const QList<int>& CPageCloaking::DependentIds()
{
    // These are the controls greyed while the device is disabled. The enable radios and the
    // inactivity group stay usable.
    static const QList<int> ids{kPromptId, kDisableOnStartId, kTransparencyLabelId, kTransparencyEditId,
                                kTransparencySpinId, kSliderId};
    return ids;
}

CPageCloaking::CPageCloaking(COptionsHost* host, QWidget* parent)
    : COptionsPage(IDD, &setupCloaking, parent), m_host(host)
{
    MapCommand(kEnabledId, [this] { OnEnabled(); });
    MapCommand(kDisabledId, [this] { OnDisabled(); });
    // The slider and the edit are found by id here, so the controls must already exist when the
    // page is constructed.
    connect(Slider(), &QSlider::valueChanged, this, [this](int position) { OnSliderMoved(position); });
    connect(TransparencyEdit(), &QLineEdit::textChanged, this,
            [this](const QString& text) { OnTransparencyEdited(text); });
}

QLineEdit* CPageCloaking::TransparencyEdit() const
{
    return qobject_cast<QLineEdit*>(GetDlgItem(kTransparencyEditId));
}

QLineEdit* CPageCloaking::WaitEdit() const
{
    return qobject_cast<QLineEdit*>(GetDlgItem(kWaitEditId));
}

QSlider* CPageCloaking::Slider() const
{
    return qobject_cast<QSlider*>(GetDlgItem(kSliderId));
}

BOOL CPageCloaking::OnInitDialog()
{
    // While the flag is set, the slider and edit handlers return at once, so loading neither
    // cross-writes them nor applies transparency.
    m_bSyncing = true;
    CheckIndex(this, {kEnabledId, kDisabledId}, g_Settings.CloakingDeviceEnable ? 0 : 1);
    // A stored value outside 0..2 leaves every inactivity radio unchecked.
    CheckIndex(this, InactivityIds(), g_Settings.CloakingDeviceBI);
    Button(this, kPromptId)->setChecked(g_Settings.CloakingDevicePrompt != 0);
    Button(this, kDisableOnStartId)->setChecked(g_Settings.CloakingDeviceDisableOnStart != 0);
    TransparencyEdit()->setText(QString::number(g_Settings.CloakingTransparencyValue));
    // The range must come before the value, because QSlider defaults to 0..99 and would clamp a
    // stored 100 to 99.
    Slider()->setRange(0, 100);
    Slider()->setValue(g_Settings.CloakingTransparencyValue);
    WaitEdit()->setText(QString::number(g_Settings.CloakingWaitValue));
    m_bSyncing = false;
    // The dependents are set after the guard is lifted, from the stored flag rather than from the
    // radios.
    enableDependents(g_Settings.CloakingDeviceEnable != 0);
    return TRUE;
}

void CPageCloaking::enableDependents(bool on)
{
    for (int id : DependentIds())
        enable(this, id, on);
}

void CPageCloaking::OnEnabled()
{
    enableDependents(true);
    // The flag is written to g_Settings at once, not on OK.
    g_Settings.CloakingDeviceEnable = 1;
    // A number above 100 in the edit leaves the window's transparency as it was.
    const int value = leadingNumber(TransparencyEdit()->text());
    if (m_host && value <= 100)
        m_host->SetWindowTransparency(value);
}

void CPageCloaking::OnDisabled()
{
    enableDependents(false);
    g_Settings.CloakingDeviceEnable = 0;
    // Disabling removes transparency from the window at once.
    if (m_host)
        m_host->SetWindowTransparency(0);
}

void CPageCloaking::OnSliderMoved(int position)
{
    if (m_bSyncing)
        return;
    // The guard stops the edit's textChanged from setting the slider back through
    // OnTransparencyEdited.
    m_bSyncing = true;
    TransparencyEdit()->setText(QString::number(position));
    m_bSyncing = false;
    if (m_host && g_Settings.CloakingDeviceEnable)
        m_host->SetWindowTransparency(position);
}

void CPageCloaking::OnTransparencyEdited(const QString& text)
{
    if (m_bSyncing)
        return;
    const int value = leadingNumber(text);
    m_bSyncing = true;
    // Typing "150" moves the slider to 100, but 150 is not applied; DoDataExchange then refuses it
    // on OK.
    Slider()->setValue(qMin(value, 100));
    m_bSyncing = false;
    // A number above 100 is not applied; OK will refuse it.
    if (m_host && g_Settings.CloakingDeviceEnable && value <= 100)
        m_host->SetWindowTransparency(value);
}

bool CPageCloaking::DoDataExchange(bool save)
{
    if (!save)
        return true;
    // Loading changes nothing. Saving requires transparency of 100 or less and a wait of 600 or
    // less; empty edits read 0 and pass, while a wait of "601" fails.
    return leadingNumber(TransparencyEdit()->text()) <= 100 && leadingNumber(WaitEdit()->text()) <= 600;
}

void CPageCloaking::OnOK()
{
    g_Settings.CloakingDeviceEnable = checked(this, kEnabledId) ? 1 : 0;
    const int inactivity = CheckedIndex(this, InactivityIds());
    // With no inactivity radio checked, the stored choice is kept.
    if (inactivity >= 0)
        g_Settings.CloakingDeviceBI = inactivity;
    // Values above their range cannot get here through the Options dialog, which reads every page
    // before any page's OnOK.
    g_Settings.CloakingTransparencyValue = leadingNumber(TransparencyEdit()->text());
    g_Settings.CloakingWaitValue = leadingNumber(WaitEdit()->text());
    g_Settings.CloakingDevicePrompt = checked(this, kPromptId) ? 1 : 0;
    g_Settings.CloakingDeviceDisableOnStart = checked(this, kDisableOnStartId) ? 1 : 0;
    // Alone, the base class ends the page as a dialog; inside the Options dialog it does nothing.
    COptionsPage::OnOK();
}

// Download Manager

CPageDownloads::CPageDownloads(COptionsHost* host, QWidget* parent)
    : COptionsPage(IDD, &setupDownloads, parent), m_host(host)
{
    MapCommand(kBrowseId, [this] { OnBrowse(); });
    // A click on any of these switches re-runs every enable rule.
    for (int id : {kUseDMId, kShowWindowId, kSaveToId, kAskId, kSpeedLimitId})
        MapCommand(id, [this] { ApplyEnableRules(); });
}

BOOL CPageDownloads::OnInitDialog()
{
    // The Ask radio is index 1, so a stored request to ask for a folder checks it.
    CheckIndex(this, {kSaveToId, kAskId}, g_Settings.DownloadsAskForFolder ? 1 : 0);
    m_strFolder = g_Settings.DownloadsFolder;
    // An empty folder or the desktop path is shown as the desktop word.
    if (m_strFolder.isEmpty() || (m_host && m_host->IsDesktopFolder(m_strFolder)))
        m_strFolder = kDesktopWord;
    Button(this, kShowWindowId)->setChecked(g_Settings.DownloadsStart != 0);
    Button(this, kCloseId)->setChecked(g_Settings.DownloadsClose != 0);
    Button(this, kUseDMId)->setChecked(g_Settings.DownloadsUseDM != 0);
    Button(this, kSpeedLimitId)->setChecked(g_Settings.UseSpeedLimit != 0);
    // The speed limit is kept as text, just as the settings store it.
    m_strSpeed = g_Settings.SpeedLimit;
    SetDlgItemText(kFolderEditId, m_strFolder);
    SetDlgItemText(kSpeedEditId, m_strSpeed);
    ApplyEnableRules();
    return TRUE;
}

void CPageDownloads::applyShowWindowRule()
{
    enable(this, kCloseId, checked(this, kShowWindowId));
}

void CPageDownloads::applyFolderRule()
{
    const bool saveTo = checked(this, kSaveToId);
    enable(this, kFolderEditId, saveTo);
    enable(this, kBrowseId, saveTo);
}

void CPageDownloads::applySpeedRule()
{
    const bool limit = checked(this, kSpeedLimitId);
    enable(this, kSpeedEditId, limit);
    enable(this, kSpeedUnitId, limit);
}

void CPageDownloads::ApplyEnableRules()
{
    applyShowWindowRule();
    // The download manager switch governs the whole group. When it is off, every dependent control
    // is disabled whatever its own switch says.
    const bool useDM = checked(this, kUseDMId);
    for (int id : {kGroupId, kShowWindowId, kSaveToId, kAskId, kSpeedLimitId})
        enable(this, id, useDM);
    if (useDM) {
        // When it is on, each sub-rule follows its own check box. With the speed limit off, the
        // speed edit and its unit stay disabled.
        applySpeedRule();
        applyShowWindowRule();
        applyFolderRule();
    } else {
        for (int id : {kCloseId, kFolderEditId, kBrowseId, kSpeedEditId, kSpeedUnitId})
            enable(this, id, false);
    }
}

void CPageDownloads::OnBrowse()
{
    // Reading first keeps a typed folder and speed in the members. An invalid speed makes the read
    // stop before storing either value.
    DoDataExchange(true);
    QString folder = m_host ? m_host->BrowseForDownloadFolder(this) : QString();
    // A cancelled choice, or no host, leaves everything as it was.
    if (folder.isEmpty())
        return;
    if (m_host && m_host->IsDesktopFolder(folder))
        folder = kDesktopWord;
    m_strFolder = folder;
    SetDlgItemText(kFolderEditId, m_strFolder);
}

bool CPageDownloads::DoDataExchange(bool save)
{
    if (!save) {
        // Loading writes the members back into the edits.
        SetDlgItemText(kFolderEditId, m_strFolder);
        SetDlgItemText(kSpeedEditId, m_strSpeed);
        return true;
    }
    const QString speed = GetDlgItemText(kSpeedEditId);
    bool ok = false;
    const int value = speed.toInt(&ok);
    // An empty text is taken only while no limit is asked for.
    const bool emptyUnused = speed.isEmpty() && !checked(this, kSpeedLimitId);
    // With the limit checked, "" fails toInt and is refused. Values above kMaxSpeedLimit or below
    // 0 are refused too. With the limit off, "" is accepted and stored.
    if (!emptyUnused && (!ok || value < 0 || value > kMaxSpeedLimit))
        return false;
    m_strFolder = GetDlgItemText(kFolderEditId);
    m_strSpeed = speed;
    return true;
}

void CPageDownloads::OnOK()
{
    g_Settings.DownloadsStart = checked(this, kShowWindowId) ? 1 : 0;
    g_Settings.DownloadsClose = checked(this, kCloseId) ? 1 : 0;
    g_Settings.DownloadsUseDM = checked(this, kUseDMId) ? 1 : 0;
    g_Settings.UseSpeedLimit = checked(this, kSpeedLimitId) ? 1 : 0;
    // The flag is the inverse of the radio: a checked Save-to means the page does not ask for a
    // folder.
    g_Settings.DownloadsAskForFolder = checked(this, kSaveToId) ? 0 : 1;
    QString folder = m_strFolder;
    // Without a host the desktop word itself is stored.
    if (folder == kDesktopWord && m_host)
        folder = m_host->GetDesktopFolder();
    g_Settings.DownloadsFolder = folder;
    g_Settings.SpeedLimit = m_strSpeed;
    COptionsPage::OnOK();
}
