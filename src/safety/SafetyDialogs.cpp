/*
 * Builds the Safety Filter's dialogs on their templates and downloads the phishing list. Small
 * helpers give the dialogs a shared look: a bold headline, help and privacy links made from plain
 * labels, standard icons, and a sentence laid out from several labels. Each OnInitDialog fills its
 * controls from members the caller set, and OnOK or a click writes the choice back. The download
 * dialog runs DownloadPhishingList on a pool thread, where ListSink caps the body, then posts the
 * result to the user-interface thread, which shows it only if the dialog still exists.
 */
#include "SafetyDialogs.h"

#include "platform/os/HelpPages.h"

#include "PhishingCache.h"
#include "PhishingLookup.h"
#include "system/XmlTag.h"

#include "platform/framework/CmdTarget.h"
#include "platform/inet/InetTransfer.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/Launcher.h"
#include "platform/os/PrivateFiles.h"
#include "platform/os/TextFiles.h"
#include "settings/ServiceAddresses.h"
#include "system/FolderHelpers.h"

#include "ui_50257.h"
#include "ui_50261.h"
#include "ui_50264.h"
#include "ui_50265.h"
#include "ui_50266.h"
#include "ui_50267.h"
#include "ui_50273.h"
#include "ui_50275.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QThreadPool>
#include <QUrl>

namespace {

constexpr int kIconSize = 32;
// The list body cap is 16 × 1024 × 1024 = 16,777,216 bytes.
constexpr qsizetype kMaxListBytes = 16 * 1024 * 1024;
// The whole list transfer may take up to 60 s.
constexpr int kListTimeoutMs = 60000;

const QString kHelpTopic = QStringLiteral("howcansafetyfilterhelpme.htm");
const QString kOnOffHelpTopic = QStringLiteral("safetyfilterphishing.htm");

// The headline in bold, 12 pixels high.
void SetHeadlineFont(CDialog* dialog)
{
    QWidget* headline = dialog->GetDlgItem(IDC_SAFETY_HEADLINE);
    if (!headline)
        return;
    QFont font = headline->font();
    font.setPixelSize(12);
    font.setWeight(QFont::Bold);
    headline->setFont(font);
}

// A link to a local help topic; disabled when the help is not installed.
void SetHelpLink(CDialog* dialog, int id, const QString& topic)
{
    auto* label = qobject_cast<QLabel*>(dialog->GetDlgItem(id));
    if (!label)
        return;
    const QString page = SafetyHelpTopicPath(topic);
    // A missing program folder gives an empty path. Either that or a missing topic file disables
    // the label instead of leaving a dead link.
    if (page.isEmpty() || !QFileInfo(page).isFile()) {
        label->setEnabled(false);
        return;
    }
    MakeDialogLink(label, [page] { ShowHelpPage(page); });
}

void SetPrivacyLink(CDialog* dialog, int id)
{
    if (auto* label = qobject_cast<QLabel*>(dialog->GetDlgItem(id)))
        MakeDialogLink(label, [] { orv::os::openDocument(QUrl(GetServiceAddress(ServiceAddress::PrivacyPage))); });
}

// Labels that read as one sentence stand side by side, each at its text's width, one space
// apart: no gap opens before the last word whatever width the font gives a part.
void LineUpSentence(const QList<QLabel*>& parts)
{
    QLabel* previous = nullptr;
    for (QLabel* part : parts) {
        // A missing label ends the layout there, and the labels before it keep their new places.
        if (!part)
            return;
        if (previous) {
            const int space = previous->fontMetrics().horizontalAdvance(QLatin1Char(' '));
            // Each part starts one space after the previous part ends, keeping its own y. With the
            // previous part at x 10, width 50 and a 4-pixel space, the next moves to x 64.
            part->move(previous->x() + previous->width() + space, part->y());
        }
        part->resize(part->sizeHint().width(), part->height());
        previous = part;
    }
}

void SetIcon(CDialog* dialog, int id, QStyle::StandardPixmap pixmap)
{
    if (auto* label = qobject_cast<QLabel*>(dialog->GetDlgItem(id)))
        label->setPixmap(dialog->style()->standardIcon(pixmap, nullptr, dialog).pixmap(kIconSize, kIconSize));
}

void SetCommonParts(CDialog* dialog)
{
    SetHeadlineFont(dialog);
    SetHelpLink(dialog, IDC_SAFETY_HELP_LINK, kHelpTopic);
}

// The bytes of a phishing list: UTF-8 or an older encoding, the cache's root element in place.
bool LooksLikePhishingList(const QByteArray& bytes)
{
    // Decodes whichever encoding the bytes use and unifies line ends, then looks only for the
    // root's opening and closing markers; nothing else is parsed.
    const QString text = orv::os::normalizeLineEnds(orv::os::decodeText(bytes));
    return text.contains(kPhishingCacheRoot) && text.contains(kPhishingCacheRootClose);
}

class ListSink : public orv::inet::TransferSink
{
public:
    // Any status but 200 returns false, which stops the transfer before a body is read. m_status
    // keeps the code for the error message.
    bool onResponse(const orv::inet::Response& response) override
    {
        m_status = response.status;
        return m_status == 200;
    }
    bool onBlock(const char* data, qsizetype size) override
    {
        // Checked before appending, so the body never exceeds the cap. With 10 bytes of room left,
        // a 20-byte block is refused whole and m_tooLarge is set.
        if (m_body.size() + size > kMaxListBytes) {
            m_tooLarge = true;
            return false;
        }
        m_body.append(data, size);
        return true;
    }
    long m_status = 0;
    bool m_tooLarge = false;
    QByteArray m_body;
};

} // namespace

QString SafetyHelpTopicPath(const QString& topic)
{
    const QString folder = GetProgramFolder();
    if (folder.isEmpty())
        return {};
    // The topic is joined to the folder as is, with no separator added between them.
    return folder + QStringLiteral("FennickHelp/") + topic;
}

void MakeDialogLink(QLabel* label, const std::function<void()>& open)
{
    const QString text = label->text();
    // The text is HTML-escaped so it shows literally inside the anchor. The "#" target is never
    // followed: external opening is off, and linkActivated only runs open.
    label->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()));
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setOpenExternalLinks(false);
    QObject::connect(label, &QLabel::linkActivated, label, [open] { open(); });
}

// ---- Privacy notice -------------------------------------------------------------------------

CPT_SafetyBeforeDlg::CPT_SafetyBeforeDlg(QWidget* parent)
    : CDialog(IDD, &SetupDialogTemplate<Ui::Dialog50261>, parent)
{
}

BOOL CPT_SafetyBeforeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetIcon(this, 50244, QStyle::SP_MessageBoxInformation);
    SetPrivacyLink(this, IDC_SAFETY_PRIVACY_LINK);
    SetHelpLink(this, IDC_SAFETY_HELP_LINK, kHelpTopic);
    CheckDlgButton(IDC_DONT_SHOW, m_bDontShow ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void CPT_SafetyBeforeDlg::OnOK()
{
    // The box is read only on OK; Escape or the close box leaves m_bDontShow as the caller set it.
    m_bDontShow = IsDlgButtonChecked(IDC_DONT_SHOW) == BST_CHECKED ? 1 : 0;
    CDialog::OnOK();
}

// ---- Progress -------------------------------------------------------------------------------

CPT_PhishingProgress::CPT_PhishingProgress(QWidget* parent)
    : CDialog(IDD, &SetupDialogTemplate<Ui::Dialog50267>, parent)
{
}

BOOL CPT_PhishingProgress::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetCommonParts(this);
    SetIcon(this, 50244, QStyle::SP_MessageBoxInformation);
    if (auto* bar = qobject_cast<QProgressBar*>(GetDlgItem(IDC_SAFETY_PROGRESS))) {
        // The range is 0 to 19 and the value is capped at 19, so the bar is full from the 19th
        // tick.
        bar->setRange(0, kTicks - 1);
        bar->setValue(0);
    }
    m_nTicks = 0;
    // Twenty ticks of 20 ms close the dialog after about 400 ms.
    SetTimer(kTimerId, 20);
    return TRUE;
}

void CPT_PhishingProgress::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kTimerId) {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    ++m_nTicks;
    if (auto* bar = qobject_cast<QProgressBar*>(GetDlgItem(IDC_SAFETY_PROGRESS)))
        bar->setValue(qMin(m_nTicks, kTicks - 1));
    // The timer is stopped before the dialog ends, so no later tick is handled.
    if (m_nTicks >= kTicks) {
        KillTimer(kTimerId);
        EndDialog(IDOK);
    }
}

// ---- Verdict pages --------------------------------------------------------------------------

CPT_PhishingDB::CPT_PhishingDB(QWidget* parent)
    : CDialog(IDD, &SetupDialogTemplate<Ui::Dialog50265>, parent)
{
}

BOOL CPT_PhishingDB::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetCommonParts(this);
    SetIcon(this, 50244, QStyle::SP_MessageBoxInformation);
    return TRUE;
}

CPT_PhishingFree::CPT_PhishingFree(QWidget* parent)
    : CDialog(IDD, &SetupDialogTemplate<Ui::Dialog50264>, parent)
{
}

BOOL CPT_PhishingFree::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetCommonParts(this);
    SetIcon(this, 50244, QStyle::SP_DialogApplyButton);
    return TRUE;
}

// ---- Warning --------------------------------------------------------------------------------

CPT_PhishingFound::CPT_PhishingFound(QWidget* parent)
    : CDialog(IDD, &SetupDialogTemplate<Ui::Dialog50266>, parent)
{
    MapCommand(IDC_CLOSE_PAGE, [this] { m_nChoice = 0; });
    MapCommand(IDC_CONTINUE, [this] { m_nChoice = 1; });
}

BOOL CPT_PhishingFound::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Each run starts on Close the Page, whatever the previous run chose.
    m_nChoice = 0;
    CheckDlgButton(IDC_CLOSE_PAGE, BST_CHECKED);
    CheckDlgButton(IDC_CONTINUE, BST_UNCHECKED);
    SetCommonParts(this);
    SetIcon(this, 56083, QStyle::SP_MessageBoxCritical);
    setWindowIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this));
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_ADDRESS))) {
        edit->setReadOnly(true);
        edit->setText(m_strUrl);
    }
    return TRUE;
}


void CPT_PhishingFound::OnOK()
{
    // The choice comes from the radio at OK, so keyboard changes count too. Cancel leaves whatever
    // a click last set.
    m_nChoice = IsDlgButtonChecked(IDC_CONTINUE) == BST_CHECKED ? 1 : 0;
    CDialog::OnOK();
}

// ---- Popup ----------------------------------------------------------------------------------

CPT_FishingFoundPopup::CPT_FishingFoundPopup(QWidget* parent)
    : CDialog(IDD, &SetupDialogTemplate<Ui::Dialog50273>, parent)
{
    // Not Phishing ends with IDCANCEL, the same result as closing the popup.
    MapCommand(IDC_NOT_PHISHING, [this] { EndDialog(IDCANCEL); });
}

BOOL CPT_FishingFoundPopup::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetCommonParts(this);
    SetIcon(this, 50255, QStyle::SP_MessageBoxWarning);
    setWindowIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // The popup is shown without taking the focus from the window under it, and it stays on top.
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setFixedSize(size());
    // The popup's right edge lands 150 px right of the anchor and its top 5 px below it. With the
    // anchor at (800, 100) and a width of 300, it moves to (650, 105).
    move(m_ptAnchor.x() - width() + 150, m_ptAnchor.y() + 5);
    return TRUE;
}

// ---- On/off ---------------------------------------------------------------------------------

CSafetyFilterSettings::CSafetyFilterSettings(QWidget* parent)
    : CDialog(IDD, &SetupDialogTemplate<Ui::Dialog50257>, parent)
{
    // A click changes m_bOn at once and redraws both buttons, so they act as a pair.
    MapCommand(IDC_TURN_ON, [this] {
        m_bOn = 1;
        SetButtons();
    });
    MapCommand(IDC_TURN_OFF, [this] {
        m_bOn = 0;
        SetButtons();
    });
}

BOOL CSafetyFilterSettings::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetIcon(this, 50259, QStyle::SP_MessageBoxInformation);
    SetIcon(this, 50244, QStyle::SP_MessageBoxInformation);
    for (int id : {IDC_TURN_ON, IDC_TURN_OFF}) {
        if (QWidget* button = GetDlgItem(id)) {
            QFont font = button->font();
            font.setWeight(QFont::Bold);
            button->setFont(font);
        }
    }
    SetHelpLink(this, IDC_WHAT_IS, kOnOffHelpTopic);
    SetPrivacyLink(this, IDC_SAFETY_PRIVACY_LINK);
    LineUpSentence({findChild<QLabel*>(QStringLiteral("readThe")), qobject_cast<QLabel*>(GetDlgItem(IDC_SAFETY_PRIVACY_LINK)),
                    findChild<QLabel*>(QStringLiteral("online"))});
    // The template's Cancel stays hidden: Escape and the close box cancel.
    if (QWidget* cancel = GetDlgItem(IDCANCEL))
        cancel->hide();
    SetButtons();
    return TRUE;
}

void CSafetyFilterSettings::SetButtons()
{
    CheckDlgButton(IDC_TURN_ON, m_bOn == 1 ? BST_CHECKED : BST_UNCHECKED);
    // Any value but 1 shows Off checked, so m_bOn of 0 or 2 both select Off.
    CheckDlgButton(IDC_TURN_OFF, m_bOn == 1 ? BST_UNCHECKED : BST_CHECKED);
}

// ---- List download --------------------------------------------------------------------------

QString DownloadPhishingList(const QString& address, const QString& target)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return QStringLiteral("Only an https:// address can be downloaded.");
    if (target.isEmpty())
        return QStringLiteral("The Preferences folder is not known.");
    orv::inet::Request request;
    request.url = url.toString(QUrl::FullyEncoded);
    request.timeoutMs = kListTimeoutMs;
    // Trusts the same certificate authorities as the online lookup, including the test PEM file
    // when one is set.
    request.caFile = PhishingLookupCaFile();
    orv::inet::Transfer transfer;
    ListSink sink;
    // The reasons are tried in order: first the size cap, then a status the sink refused, then the
    // transfer's own error. A status of 0 means no response arrived.
    if (!transfer.perform(request, sink)) {
        if (sink.m_tooLarge)
            return QStringLiteral("The file is too large to be a phishing list.");
        if (sink.m_status != 0 && sink.m_status != 200)
            return QStringLiteral("The server answered %1.").arg(sink.m_status);
        return QStringLiteral("The download failed: %1").arg(transfer.error().text);
    }
    if (sink.m_status != 200)
        return QStringLiteral("The server answered %1.").arg(sink.m_status);
    // The content is checked before anything is written, so a file that is not a list never
    // replaces the stored one.
    if (!LooksLikePhishingList(sink.m_body))
        return QStringLiteral("The file is not a phishing list.");
    QString error;
    // The folder is made first; writeFileAtomically then puts the new bytes in place of the
    // target.
    if (!orv::os::ensurePrivateFolder(QFileInfo(target).absolutePath())
        || !orv::os::writeFileAtomically(target, sink.m_body, &error))
        return QStringLiteral("The list could not be stored: %1").arg(error);
    return {};
}

CPT_PhishingDownloader::CPT_PhishingDownloader(QWidget* parent)
    : CDialog(IDD, &SetupDialogTemplate<Ui::Dialog50275>, parent)
{
    MapCommand(IDC_START, [this] { OnStartDownload(); });
    // Start is enabled only while the address box holds text.
    MapControl(EN_CHANGE, IDC_ADDRESS, [this] {
        if (QWidget* start = GetDlgItem(IDC_START))
            start->setEnabled(!GetDlgItemText(IDC_ADDRESS).isEmpty());
    });
}

BOOL CPT_PhishingDownloader::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetIcon(this, 50262, QStyle::SP_ArrowDown);
    SetDlgItemText(IDC_ADDRESS, GetServiceAddress(ServiceAddress::PhishingList));
    if (QWidget* edit = GetDlgItem(IDC_ADDRESS))
        edit->setFocus();
    // OK stays disabled because a successful download closes the dialog itself with IDOK.
    if (QWidget* ok = GetDlgItem(IDOK))
        ok->setEnabled(false);
    if (QWidget* start = GetDlgItem(IDC_START))
        start->setEnabled(true);
    if (QWidget* bar = GetDlgItem(IDC_SAFETY_PROGRESS))
        bar->setEnabled(false);
    if (QWidget* status = GetDlgItem(IDC_STATUS))
        status->show();
    return TRUE;
}

void CPT_PhishingDownloader::OnStartDownload()
{
    // Disables OK, Start and the address box so a second download cannot begin while one runs.
    for (int id : {int(IDOK), IDC_START, IDC_ADDRESS}) {
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(false);
    }
    if (QWidget* status = GetDlgItem(IDC_STATUS))
        status->setEnabled(true);
    SetDlgItemText(IDC_STATUS, QStringLiteral("Downloading..."));
    const QString address = GetDlgItemText(IDC_ADDRESS);
    // The address and target path are read here, on the user-interface thread, and copied into the
    // task.
    const QString target = PhishingCachePath();
    // The guard becomes null if the dialog is destroyed during the download, and the posted result
    // then does nothing.
    QPointer<QDialog> guard(this);
    // The transfer waits on the network: off the user-interface thread.
    QThreadPool::globalInstance()->start([this, guard, address, target] {
        const QString error = DownloadPhishingList(address, target);
        // Queued to the application object, so the result is handled on the user-interface thread
        // rather than the pool thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, guard, error] {
                if (!guard)
                    return;
                m_strError = error;
                if (QWidget* edit = GetDlgItem(IDC_ADDRESS))
                    edit->hide();
                // Success ends the dialog with IDOK. A failure keeps it open, showing the reason,
                // with Cancel renamed Close and focused.
                SetDlgItemText(IDC_STATUS, error.isEmpty()
                                               ? QStringLiteral("The operation has been completed succesifully.")
                                               : error);
                if (auto* cancel = qobject_cast<QPushButton*>(GetDlgItem(IDCANCEL))) {
                    cancel->setText(QStringLiteral("Close"));
                    cancel->setFocus();
                }
                if (error.isEmpty())
                    EndDialog(IDOK);
            },
            Qt::QueuedConnection);
    });
}
