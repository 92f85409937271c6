/*
 * Runs the interactive update check as dialog pages that share one CUpdateWizard, whose
 * m_nUpdateState records progress: 0 start over, 1 checking, 2 update available, 3 downloading, 4
 * downloaded, 5 finished or failed. OnCheckForUpdates builds the pages in state 0 and otherwise
 * reshows the page for the current state. The checking page's timer fetches and verifies the
 * description, then hands off to the no-updates, passive or update-available page. The download
 * page fetches, checks and places each file, and the downloaded page starts the updater and closes
 * the main frame.
 */
#include "UpdateWizard.h"

#include "UpdateFlags.h"
#include "UpdateHistory.h"
#include "UpdateTransfer.h"

#include "platform/framework/MessagePump.h"
#include "platform/framework/StringTable.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/KnownFolders.h"
#include "platform/os/Launcher.h"
#include "platform/os/PrivateFiles.h"
#include "platform/registry/AppProfile.h"

#include "ui_2015.h"
#include "ui_55130.h"
#include "ui_55135.h"
#include "ui_55138.h"
#include "ui_55149.h"
#include "ui_55152.h"
#include "ui_55155.h"
#include "ui_57911.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>

#include <algorithm>
#include <climits>

namespace {

// Timer identifiers: one drives the checking page's check, the other the download animation, and
// the download page's OnTimer ignores any other id.
constexpr UINT_PTR TIMER_CHECKING = 103;
constexpr UINT_PTR TIMER_ANIMATION = 104;
// Side in pixels of the generated page and animation icons, and of the pixmap shown in the
// animation label.
constexpr int kIconSize = 16;

// The page's window icon: a small badge, made here (the resource table has no icon 2).
QIcon pageIcon()
{
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(40, 110, 200));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, 14, 14);
    return QIcon(pixmap);
}

// Frame i (1 to 8) of the download animation: a dot going round.
QIcon animationIcon(int frame)
{
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(160, 160, 160), 1));
    painter.drawEllipse(2, 2, 12, 12);
    painter.translate(8, 8);
    // Each frame turns the dot 45 degrees further: frame 1 draws it at the top, frame 3 at 90
    // degrees, and eight frames make one full turn.
    painter.rotate(45.0 * (frame - 1));
    painter.setBrush(QColor(40, 110, 200));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(0, -5), 2.5, 2.5);
    return QIcon(pixmap);
}

QProgressBar* progressBar(const QWidget* page, int id)
{
    // Null when the dialog has no control with that id or it is not a progress bar, so every
    // caller tests the result.
    return qobject_cast<QProgressBar*>(GetDlgItem(page, id));
}

void enable(const QWidget* page, int id, bool enabled)
{
    if (QWidget* control = GetDlgItem(page, id))
        control->setEnabled(enabled);
}

// The reason paragraph is added only when it is non-empty; the text always ends by pointing to the
// configured download page.
QString downloadFailureText(const QString& release, const QString& address, const QString& reason)
{
    QString text = QStringLiteral("Update name: ") + release + QStringLiteral("\n\nCannot open file from remote location: \n")
                   + address;
    if (!reason.isEmpty())
        text += QStringLiteral("\n\n") + reason;
    return text + QStringLiteral("\n\nIf this problem persists, please download the latest version of Orvella from ")
           + UpdateServiceAddress(UpdateService::DownloadPage);
}

// Opens the same profile key that UpdateServiceAddress reads, here for writing the startup page.
CAppProfile appProfile()
{
    CAppProfile profile(QStringLiteral("Orvella"));
    profile.SetRegistryKey(QStringLiteral("Fennick\\Orvella\\3.2"));
    return profile;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Pages

CUpdatePage::CUpdatePage(CUpdateWizard* wizard, UINT nIDTemplate, DialogTemplateSetup setup)
    : CDialog(nIDTemplate, setup), m_pWizard(wizard)
{
}

BOOL CUpdatePage::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Every page gets the generated badge as its window icon.
    setWindowIcon(pageIcon());
    return TRUE;
}

// On the first call the label's text is saved as linkCaption, and a call with empty text reuses
// it, so repeated calls never wrap an anchor in another anchor. For example, a label reading
// "Notes" shows "Notes" as a link after each call. The click handler is connected once, marked by
// linkWired, and reads linkAddress at click time, so the address of the latest call is the one
// opened.
void CUpdatePage::SetLink(UINT nID, const QString& address, const QString& text)
{
    auto* label = qobject_cast<QLabel*>(GetDlgItem(int(nID)));
    if (!label)
        return;
    const QString caption = text.isEmpty() ? label->property("linkCaption").toString() : text;
    if (label->property("linkCaption").toString().isEmpty())
        label->setProperty("linkCaption", label->text());
    label->setProperty("linkAddress", address);
    label->setText(QStringLiteral("<a href=\"#\">%1</a>").arg((caption.isEmpty() ? label->text() : caption).toHtmlEscaped()));
    label->setTextFormat(Qt::RichText);
    if (!label->property("linkWired").toBool()) {
        label->setProperty("linkWired", true);
        QObject::connect(label, &QLabel::linkActivated, label, [label] {
            const QString target = label->property("linkAddress").toString();
            // Addresses from the server open only when they are web addresses.
            if (IsWebAddress(target))
                orv::os::openDocument(QUrl(target));
        });
    }
}

// Replaces the control's whole font with the named family at the given pixel size, in bold.
void CUpdatePage::SetBold(UINT nID, int pixels, const QString& family)
{
    QWidget* control = GetDlgItem(int(nID));
    if (!control)
        return;
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(true);
    control->setFont(font);
}

// Checking page ------------------------------------------------------------------------------

CPT_CheckingForUpdatesDialog::CPT_CheckingForUpdatesDialog(CUpdateWizard* wizard)
    : CUpdatePage(wizard, 55130, &SetupDialogTemplate<Ui::Dialog55130>)
{
}

// The bar's range of 0 to 10 matches the step numbers OnTimer sets. The 100 ms timer animates the
// bar and, after the fifth tick, starts the check.
BOOL CPT_CheckingForUpdatesDialog::OnInitDialog()
{
    CUpdatePage::OnInitDialog();
    enable(this, 55008, false);
    enable(this, 55009, false);
    if (QProgressBar* bar = progressBar(this, 55004))
        bar->setRange(0, 10);
    SetTimer(TIMER_CHECKING, 100);
    return TRUE;
}

BOOL CPT_CheckingForUpdatesDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == 55011) {
        // Hides the page only: the check goes on and shows its result.
        hide();
        return TRUE;
    }
    return CUpdatePage::OnCommand(wParam, lParam);
}

void CPT_CheckingForUpdatesDialog::SetProgress(int value)
{
    if (QProgressBar* bar = progressBar(this, 55004))
        bar->setValue(value);
}

// Returns true only when the description and its signature file both arrived and the signature
// checks. A Cancelled fetch returns quietly. A non-200 answer shows the problem page directly in
// state 0, so the next command starts over, while other failures go through ShowProblem, which
// sets state 5. The signature is fetched with the same options to the description path plus
// ".sig".
bool CPT_CheckingForUpdatesDialog::FetchReleaseList(const QString& path)
{
    UpdateFetchOptions options;
    options.agent = QStringLiteral("Orvella");
    options.pump = [] { PumpPendingMessages(); };
    const QString address = m_pWizard->m_strDescriptionAddress;
    const UpdateFetchResult result = FetchUrlToFile(address, path, options);
    if (result == UpdateFetchResult::Cancelled)
        return false;
    if (result == UpdateFetchResult::Status) {
        // The server answered, but not with the description.
        hide();
        m_pWizard->m_nUpdateState = 0;
        if (m_pWizard->m_pUpdateProblemPage) {
            m_pWizard->m_pUpdateProblemPage->SetReason(QStringLiteral("Connection problem"));
            m_pWizard->m_pUpdateProblemPage->ShowWindow(SW_SHOW);
        }
        return false;
    }
    if (result != UpdateFetchResult::Ok) {
        m_pWizard->ShowProblem(QStringLiteral("Connection problem"));
        return false;
    }
    const QString signature = path + QStringLiteral(".sig");
    if (FetchUrlToFile(SignatureAddressFor(address), signature, options) != UpdateFetchResult::Ok
        || !VerifyDescriptionFile(path, signature)) {
        m_pWizard->ShowProblem(QStringLiteral("The update description could not be verified"));
        return false;
    }
    return true;
}

// Each tick clears the URL list, sets state 1 and advances the bar. Once the tick count passes 5,
// the timer is killed and the whole check runs inside this call, with messages pumped between
// steps.
void CPT_CheckingForUpdatesDialog::OnTimer(UINT_PTR)
{
    CUpdateWizard* wizard = m_pWizard;
    wizard->m_files.m_arrUpdateUrls.clear();
    wizard->m_nUpdateState = 1;
    SetProgress(m_nTick);
    ++m_nTick;
    if (g_bUpdateCancelled.load()) {
        // A cancelled check leaves no page behind: the next command starts over.
        KillTimer(TIMER_CHECKING);
        wizard->m_nUpdateState = 0;
        hide();
        // deleteLater defers deletion until control returns to the event loop, since this object
        // is still running its own handler.
        deleteLater();
        return;
    }
    if (m_nTick <= 5)
        return;
    // A failed connection attempt ends the check on the problem page; the timer is killed first so
    // that no later tick repeats the attempt.
    if (!wizard->Host()->AttemptConnect()) {
        KillTimer(TIMER_CHECKING);
        wizard->ShowProblem(QStringLiteral("Connection problem"));
        return;
    }
    KillTimer(TIMER_CHECKING);
    wizard->m_nUpdateState = 1;
    const QString path = wizard->m_strTempFolder + QStringLiteral("info.xml");

    // Pumping messages can delete this page, so the QPointer is read after each pump. step returns
    // false when the page is gone or the check was cancelled, and each caller then returns without
    // touching the page.
    QPointer<CPT_CheckingForUpdatesDialog> self(this);
    const auto step = [&self](int bar) {
        if (self)
            self->SetProgress(bar);
        PumpPendingMessages();
        return !self.isNull() && !g_bUpdateCancelled.load();
    };
    // FetchReleaseList reports its own failures, so a false result here only stops the check.
    if (!step(6) || !FetchReleaseList(path) || !step(7))
        return;
    QString text;
    if (ReadReleaseListFile(path, text) || text.isEmpty()) {
        wizard->ShowProblem(QStringLiteral("The update description is empty"));
        return;
    }
    if (!step(8))
        return;
    QString latestDate;
    QString lastVersion;
    FindLatestRelease(text, latestDate, lastVersion);
    if (!step(9))
        return;
    wizard->m_files.m_arrUpdateUrls.clear();

    // When the program's version is not older than the newest listed release, the no-updates page
    // shows and the state becomes 5.
    if (!IsNewerVersion(GetProgramVersion(), lastVersion)) {
        hide();
        if (wizard->m_pNoUpdatesPage)
            wizard->m_pNoUpdatesPage->ShowWindow(SW_SHOW);
        wizard->m_nUpdateState = 5;
        return;
    }
    const QString release = FindReleaseByDate(text, latestDate);
    SetProgress(10);
    if (release.isEmpty()) {
        wizard->ShowProblem(QStringLiteral("The update description names no release"));
        return;
    }
    // Reset before parsing, so no field or file of an earlier release survives into this one.
    wizard->m_files = UpdateFileList();
    ParseReleaseFields(release, wizard->m_files);
    ParseReleaseFiles(wizard->m_files, release);
    SetProgress(10);
    hide();
    // A critical value of "-1" leads to the passive page, whose button opens a web page instead of
    // downloading; state 5 lets the next command check again. Any other value leads to the
    // download offer in state 2.
    if (UpdateRelease.critical == QLatin1String("-1")) {
        if (wizard->m_pPassivePage) {
            wizard->m_pPassivePage->SetNameText(wizard->m_files.m_strReleaseName);
            wizard->m_pPassivePage->ShowWindow(SW_SHOW);
        }
        wizard->m_nUpdateState = 5;
    } else {
        if (wizard->m_pUpdateAvailablePage) {
            wizard->m_pUpdateAvailablePage->SetNameText(wizard->m_files.m_strReleaseName);
            wizard->m_pUpdateAvailablePage->ShowWindow(SW_SHOW);
        }
        wizard->m_nUpdateState = 2;
    }
}

// Update available page ----------------------------------------------------------------------

CPT_UpdateAvaibleDialog::CPT_UpdateAvaibleDialog(CUpdateWizard* wizard, UINT nIDTemplate)
    : CUpdatePage(wizard, nIDTemplate,
                  nIDTemplate == 57911 ? &SetupDialogTemplate<Ui::Dialog57911> : &SetupDialogTemplate<Ui::Dialog55135>)
{
}

// One class serves two templates: 55135 is the download offer in state 2, and any other, as the
// passive page uses, means state 5.
BOOL CPT_UpdateAvaibleDialog::OnInitDialog()
{
    CUpdatePage::OnInitDialog();
    if (GetTemplateId() == 55135)
        m_pWizard->m_nUpdateState = 2;
    else
        m_pWizard->m_nUpdateState = 5;
    SetLink(56069, UpdateRelease.desc);
    SetBold(55006, 18, QStringLiteral("MS Shell Dlg"));
    SetBold(55017, 14, QStringLiteral("MS Shell Dlg"));
    return TRUE;
}

// Stores the name so that showEvent can put it back each time the page appears.
void CPT_UpdateAvaibleDialog::SetNameText(const QString& name)
{
    m_strName = name;
    SetDlgItemText(55006, name);
    SetLink(56069, UpdateRelease.desc);
}

// Reapplies the name and the link on every show, since the release description address can change
// after the page was created.
void CPT_UpdateAvaibleDialog::showEvent(QShowEvent* event)
{
    SetDlgItemText(55006, m_strName);
    SetLink(56069, UpdateRelease.desc);
    CUpdatePage::showEvent(event);
}

BOOL CPT_UpdateAvaibleDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case 55017:
        OnDownloadNow();
        return TRUE;
    case 55001:
        OnNotNow();
        return TRUE;
    default:
        return CUpdatePage::OnCommand(wParam, lParam);
    }
}

void CPT_UpdateAvaibleDialog::OnCancel()
{
    OnNotNow();
}

// The page hides and the download runs synchronously inside DownloadUpdateFiles, so this returns
// only after every file was handled or the download ended.
void CPT_UpdateAvaibleDialog::OnDownloadNow()
{
    hide();
    m_pWizard->m_nUpdateState = 2;
    CPT_DownloadUpdate* download = m_pWizard->m_pDownloadPage;
    if (!download)
        return;
    download->SetDlgItemText(56067, LoadResString(57123) + QLatin1Char(' ') + m_pWizard->m_files.m_strReleaseName);
    download->ShowWindow(SW_SHOW);
    download->DownloadUpdateFiles();
}

// For a critical release ("1"), declining first shows the warning: accepting it starts the
// download, and refusing sets the cancel flag and closes the main frame. Otherwise the state stays
// 2, so the next command shows this offer again.
void CPT_UpdateAvaibleDialog::OnNotNow()
{
    if (UpdateRelease.critical == QLatin1String("1")) {
        CUpdateWarning warning(m_pWizard->Host()->GetMainWindow());
        if (warning.DoModal() == IDOK) {
            OnDownloadNow();
        } else {
            g_bUpdateCancelled = 1;
            hide();
            m_pWizard->Host()->CloseMainFrame();
        }
        return;
    }
    m_pWizard->m_nUpdateState = 2;
    hide();
}

// Passive page -------------------------------------------------------------------------------

CPT_PassiveUpdateAvaibleDialog::CPT_PassiveUpdateAvaibleDialog(CUpdateWizard* wizard)
    : CPT_UpdateAvaibleDialog(wizard, 57911)
{
}

// The passive page's button opens the first listed address in a browser tab, and only when it is a
// web address; state 0 makes the next command check afresh.
BOOL CPT_PassiveUpdateAvaibleDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case 55017: {
        m_pWizard->m_nUpdateState = 0;
        hide();
        const QStringList& urls = m_pWizard->m_files.m_arrUpdateUrls;
        if (!urls.isEmpty() && IsWebAddress(urls.first()))
            m_pWizard->Host()->OpenUrlInNewTab(urls.first());
        return TRUE;
    }
    case 55001:
        OnCancel();
        return TRUE;
    default:
        return CUpdatePage::OnCommand(wParam, lParam);
    }
}

// Dismissing the passive page also resets the state to 0, unlike the download offer's Not now.
void CPT_PassiveUpdateAvaibleDialog::OnCancel()
{
    m_pWizard->m_nUpdateState = 0;
    hide();
}

// No updates page ----------------------------------------------------------------------------

CPT_NoUpdatesFound::CPT_NoUpdatesFound(CUpdateWizard* wizard)
    : CUpdatePage(wizard, 55152, &SetupDialogTemplate<Ui::Dialog55152>)
{
}

// Disables two controls and bolds the dismiss button; only 55022 closes the page, by hiding it.
BOOL CPT_NoUpdatesFound::OnInitDialog()
{
    CUpdatePage::OnInitDialog();
    enable(this, 55021, false);
    enable(this, 55016, false);
    SetBold(55022, 14, QStringLiteral("MS Sans Serif"));
    return TRUE;
}

BOOL CPT_NoUpdatesFound::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == 55022) {
        hide();
        return TRUE;
    }
    return CUpdatePage::OnCommand(wParam, lParam);
}

// Connection problem page --------------------------------------------------------------------

CPT_WelcomeToSoftwareUpdate::CPT_WelcomeToSoftwareUpdate(CUpdateWizard* wizard)
    : CUpdatePage(wizard, 55155, &SetupDialogTemplate<Ui::Dialog55155>)
{
}

// Starts with the default reason text and a link to the configured download page, shown as its own
// address.
BOOL CPT_WelcomeToSoftwareUpdate::OnInitDialog()
{
    CUpdatePage::OnInitDialog();
    SetReason(QStringLiteral("Connection problem"));
    SetBold(55010, 14, QStringLiteral("MS Shell Dlg"));
    SetBold(55019, 14, QStringLiteral("MS Shell Dlg"));
    const QString page = UpdateServiceAddress(UpdateService::DownloadPage);
    SetLink(56072, page, page);
    enable(this, 55020, false);
    enable(this, 55003, false);
    return TRUE;
}

void CPT_WelcomeToSoftwareUpdate::SetReason(const QString& reason)
{
    SetDlgItemText(55010, reason);
}

BOOL CPT_WelcomeToSoftwareUpdate::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == 55019) {
        OnCancel();
        return TRUE;
    }
    return CUpdatePage::OnCommand(wParam, lParam);
}

// Sets state 5 and ends the dialog with IDCANCEL, which returns DoModal when the page runs modally
// from OnCheckForUpdates.
void CPT_WelcomeToSoftwareUpdate::OnCancel()
{
    if (m_pWizard->m_pUpdateProblemPage)
        m_pWizard->m_pUpdateProblemPage->hide();
    m_pWizard->m_nUpdateState = 5;
    EndDialog(IDCANCEL);
}

// Download page ------------------------------------------------------------------------------

CPT_DownloadUpdate::CPT_DownloadUpdate(CUpdateWizard* wizard)
    : CUpdatePage(wizard, 55138, &SetupDialogTemplate<Ui::Dialog55138>)
{
}

BOOL CPT_DownloadUpdate::OnInitDialog()
{
    CUpdatePage::OnInitDialog();
    // Frames 1 to 8 are built once and stored at indexes 0 to 7, which OnTimer reads as m_nFrame -
    // 1.
    for (int i = 0; i < 8; ++i)
        m_arrIcons[std::size_t(i)] = animationIcon(i + 1);
    SetLink(56068, UpdateServiceAddress(UpdateService::MakerSite));
    enable(this, 55014, false);
    enable(this, 55015, false);
    return TRUE;
}

void CPT_DownloadUpdate::showEvent(QShowEvent* event)
{
    // Showing and hiding both point the link at the current release description, replacing the
    // maker site set at init.
    SetLink(56068, UpdateRelease.desc);
    CUpdatePage::showEvent(event);
}

void CPT_DownloadUpdate::hideEvent(QHideEvent* event)
{
    SetLink(56068, UpdateRelease.desc);
    CUpdatePage::hideEvent(event);
}

BOOL CPT_DownloadUpdate::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == 55013) {
        // The download goes on hidden.
        hide();
        return TRUE;
    }
    return CUpdatePage::OnCommand(wParam, lParam);
}

void CPT_DownloadUpdate::OnCancel()
{
    hide();
}

// The frame advances only while the main window is visible, the state is 3 and no cancel is set.
// m_nFrame runs from 1 to 8 and wraps, so frame 8 is followed by frame 1. The same icon goes to
// the page's label and to the host's update button.
void CPT_DownloadUpdate::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TIMER_ANIMATION)
        return;
    QWidget* main = m_pWizard->Host()->GetMainWindow();
    if (!main || !main->isVisible())
        return;
    if (m_pWizard->m_nUpdateState != 3 || g_bUpdateCancelled.load())
        return;
    const QIcon& icon = m_arrIcons[std::size_t(m_nFrame - 1)];
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(55023)))
        label->setPixmap(icon.pixmap(kIconSize, kIconSize));
    m_pWizard->Host()->SetUpdateButtonIcon(icon);
    m_nFrame = m_nFrame == 8 ? 1 : m_nFrame + 1;
}

void CPT_DownloadUpdate::SetStatus(const QString& text)
{
    // Kept in m_strStatus as well as shown in the control.
    m_strStatus = text;
    SetDlgItemText(55024, text);
}

// Writes the full local path to the first list and the bare name to the copy, one line each.
// Example: "a" becomes the four bytes 61 00 0A 00. True only when both writes were complete and
// both flushes succeeded.
bool CPT_DownloadUpdate::WriteListLine(const QString& path, const QString& name)
{
    // UTF-16 little-endian without a byte-order mark, each line ended by U+000A alone.
    const auto encode = [](const QString& text) {
        const QString line = text + QLatin1Char('\n');
        QByteArray bytes;
        bytes.reserve(line.size() * 2);
        for (QChar c : line) {
            bytes.append(char(c.unicode() & 0xff));
            bytes.append(char(c.unicode() >> 8));
        }
        return bytes;
    };
    const QByteArray a = encode(path);
    const QByteArray b = encode(name);
    return m_list.write(a) == a.size() && m_listCopy.write(b) == b.size() && m_list.flush() && m_listCopy.flush();
}

// Shows the message if there is one, closes both lists, clears the downloading flag, stops the
// animation and clears the button icon, then closes the main frame. Each failure and the cancel in
// DownloadUpdateFiles end here.
void CPT_DownloadUpdate::EndDownload(const QString& message)
{
    if (!message.isEmpty())
        MessageBox(message);
    m_list.close();
    m_listCopy.close();
    g_bUpdateDownloading = false;
    KillTimer(TIMER_ANIMATION);
    m_pWizard->Host()->SetUpdateButtonIcon(QIcon());
    m_pWizard->Host()->CloseMainFrame();
}

// Opens both lists, sets state 3 and sizes the progress bar. Then, for each file, it downloads,
// verifies, places or lists it, pumps messages and tests the cancel flag; the last file triggers
// FinishUpdateDownload. Returns false on any failure or cancel, and also when the page was deleted
// during a pump, after which nothing more is touched.
bool CPT_DownloadUpdate::DownloadUpdateFiles()
{
    CUpdateWizard* wizard = m_pWizard;
    const QString temp = wizard->m_strTempFolder;
    g_bUpdateDownloading = true;
    SetTimer(TIMER_ANIMATION, 100);

    m_list.close();
    m_listCopy.close();
    m_list.setFileName(temp + QStringLiteral("VS_config.txt"));
    m_listCopy.setFileName(temp + QStringLiteral("VS_config_copy.txt"));
    // Both lists are truncated at every start, so they hold only this download's files.
    const bool listsOpen = m_list.open(QIODevice::WriteOnly | QIODevice::Truncate)
                           && m_listCopy.open(QIODevice::WriteOnly | QIODevice::Truncate)
                           && orv::os::ensurePrivateFile(m_list.fileName())
                           && orv::os::ensurePrivateFile(m_listCopy.fileName());
    wizard->m_nUpdateState = 3;
    // A copy, so changes to the wizard's list while messages are pumped do not affect this loop.
    const UpdateFileList files = wizard->m_files;
    if (!listsOpen) {
        EndDownload(downloadFailureText(files.m_strReleaseName, m_list.fileName(), QStringLiteral("The list files could not be created.")));
        return false;
    }

    // The progress bar counts kilobytes of 1000 bytes: files totalling 3,500,000 bytes give a
    // range of 0 to 3500, capped at INT_MAX.
    m_nFiles = int(files.m_arrUpdateUrls.size());
    m_nTotal = 0;
    for (int i = 0; i < m_nFiles; ++i)
        m_nTotal += files.m_dwUpdateSizes[std::size_t(i)];
    m_nWritten = 0;
    if (QProgressBar* bar = progressBar(this, 55195)) {
        bar->setRange(0, int(std::min<quint64>(m_nTotal / 1000, quint64(INT_MAX))));
        bar->setValue(0);
    }
    if (m_nFiles == 0) {
        // Nothing to download: reported, and the wizard can start over.
        m_list.close();
        m_listCopy.close();
        g_bUpdateDownloading = false;
        KillTimer(TIMER_ANIMATION);
        m_pWizard->Host()->SetUpdateButtonIcon(QIcon());
        hide();
        wizard->m_nUpdateState = 0;
        MessageBox(QStringLiteral("Update name: ") + files.m_strReleaseName
                   + QStringLiteral("\n\nThe release lists no files to download."));
        return false;
    }

    QPointer<CPT_DownloadUpdate> self(this);
    for (int i = 0; i < m_nFiles; ++i) {
        const QString address = files.m_arrUpdateUrls[i];
        const QString name = ReleaseFileName(address);
        SetStatus(QStringLiteral("Downloading file ") + name);
        // An empty name from ReleaseFileName ends the whole download before anything is fetched
        // for that address.
        if (name.isEmpty()) {
            EndDownload(downloadFailureText(files.m_strReleaseName, address, QStringLiteral("The file name is not allowed.")));
            return false;
        }
        // The updater is recognised by name, ignoring case, and is moved into place rather than
        // listed.
        const bool updater = name.compare(CUpdateWizard::UpdaterName(), Qt::CaseInsensitive) == 0;
        // Every file arrives in the private temporary folder and is checked there before it is
        // listed or moved.
        const QString localPath = temp + name;
        const bool arrived = DownloadUpdateFile(address, localPath, i + 1, files.m_dwUpdateSizes[std::size_t(i)]);
        // DownloadUpdateFile pumps messages, which can delete this page.
        if (!self)
            return false;
        if (!arrived) {
            // Nothing of a file that did not arrive whole is kept.
            QFile::remove(localPath);
            EndDownload(downloadFailureText(files.m_strReleaseName, address, {}));
            return false;
        }
        const QString hash = files.m_strUpdateHashes[std::size_t(i)];
        const quint64 size = quint64(QFileInfo(localPath).size());
        // A missing hash is refused, and the size must equal the listed size exactly. The hash
        // comparison is case-sensitive against the lower-case hex that Sha256OfFile returns, so a
        // hash listed in upper case never matches.
        if (hash.isEmpty() || size != files.m_dwUpdateSizes[std::size_t(i)] || Sha256OfFile(localPath) != hash) {
            QFile::remove(localPath);
            EndDownload(downloadFailureText(files.m_strReleaseName, address,
                                            QStringLiteral("The file does not match the size and checksum of the release description.")));
            return false;
        }
        // The updater is copied to a ".new" file beside its target, made owner read, write and
        // execute, and hashed again after the copy. Only then is the old updater removed and the
        // staged file renamed into place. The temporary copy is removed whether or not this
        // succeeded.
        if (updater) {
            const QString target = wizard->m_strProgramFolder + CUpdateWizard::UpdaterName();
            const QString staging = target + QStringLiteral(".new");
            QFile::remove(staging);
            bool moved = QFile::copy(localPath, staging)
                         && QFile::setPermissions(staging, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)
                         && Sha256OfFile(staging) == hash;
            if (moved) {
                QFile::remove(target);
                moved = QFile::rename(staging, target);
            }
            QFile::remove(localPath);
            if (!moved) {
                QFile::remove(staging);
                EndDownload(downloadFailureText(files.m_strReleaseName, address,
                                                QStringLiteral("The updater could not be put into the program folder.")));
                return false;
            }
        } else if (!WriteListLine(localPath, name)) {
            EndDownload(downloadFailureText(files.m_strReleaseName, address, QStringLiteral("The list files could not be written.")));
            return false;
        }
        PumpPendingMessages();
        if (!self)
            return false;
        // A cancel set during the pump ends the download through EndDownload, without a message.
        if (g_bUpdateCancelled.load()) {
            EndDownload({});
            return false;
        }
        // Runs after the last file's checks, so version.info is written only when every file
        // arrived and matched.
        if (i == m_nFiles - 1)
            FinishUpdateDownload();
    }
    return true;
}

// Fetches one file, testing the cancel flag before sending. The onBlock callback sums the bytes of
// this file and of the whole download, refreshes the status text and moves the shared progress
// bar.
bool CPT_DownloadUpdate::DownloadUpdateFile(const QString& address, const QString& localPath, int number, quint64 size)
{
    quint64 fileBytes = 0;
    int block = 0;
    const QString name = ReleaseFileName(address);
    UpdateFetchOptions options;
    options.cancelBeforeSend = true;
    options.pump = [] { PumpPendingMessages(); };
    options.onBlock = [&](qsizetype length) {
        fileBytes += quint64(length);
        m_nWritten += quint64(length);
        ++block;
        // Every tenth block after the first shows the figures.
        if (block >= 2 && (block - 2) % 10 == 0) {
            // With 1024-byte blocks, the status refreshes at blocks 2, 12, 22 and so on. Figures
            // are in kilobytes of 1000 bytes: 51,200 bytes received of 2,048,000 reads "51 kb /
            // 2048 kb".
            SetStatus(LoadResString(57105)
                      + QStringLiteral(" %1 %2 kb / %3 kb\nFile: %4 of %5")
                            .arg(name)
                            .arg(fileBytes / 1000)
                            .arg(size / 1000)
                            .arg(number)
                            .arg(m_nFiles));
        }
        if (QProgressBar* bar = progressBar(this, 55195))
            bar->setValue(int(std::min<quint64>(m_nWritten / 1000, quint64(bar->maximum()))));
    };
    const UpdateFetchResult result = FetchUrlToFile(address, localPath, options);
    // A file that could not be written also sets the cancel flag, which stops the whole download;
    // a cancel only clears the downloading flag. Only an Ok result counts as success.
    if (result == UpdateFetchResult::FileCreate) {
        g_bUpdateCancelled = 1;
        g_bUpdateDownloading = false;
    } else if (result == UpdateFetchResult::Cancelled) {
        g_bUpdateDownloading = false;
    }
    return result == UpdateFetchResult::Ok;
}

// Hides the page, shows the downloaded page and sets state 4. It then adds version.info as the
// last line of both lists before closing them, and writes the release version into that file
// atomically as UTF-8.
void CPT_DownloadUpdate::FinishUpdateDownload()
{
    KillTimer(TIMER_ANIMATION);
    m_pWizard->Host()->SetUpdateButtonIcon(QIcon());
    hide();
    if (m_pWizard->m_pUpdateDownloadedPage)
        m_pWizard->m_pUpdateDownloadedPage->ShowWindow(SW_SHOW);
    m_pWizard->m_nUpdateState = 4;
    const QString temp = m_pWizard->m_strTempFolder;
    WriteListLine(temp + QStringLiteral("version.info"), QStringLiteral("version.info"));
    m_list.close();
    m_listCopy.close();
    orv::os::writeFileAtomically(temp + QStringLiteral("version.info"), UpdateRelease.version.toUtf8());
}

// Update downloaded page ---------------------------------------------------------------------

CPT_UpdateDownloaded::CPT_UpdateDownloaded(CUpdateWizard* wizard)
    : CUpdatePage(wizard, 55149, &SetupDialogTemplate<Ui::Dialog55149>)
{
}

BOOL CPT_UpdateDownloaded::OnInitDialog()
{
    CUpdatePage::OnInitDialog();
    enable(this, 55002, false);
    SetBold(55018, 14, QStringLiteral("MS Sans Serif"));
    return TRUE;
}

// 55018 starts the updater. For a critical release, 55004 shows the warning: accepting starts the
// updater, and refusing cancels and closes the main frame. For any other release, it hides the
// page in state 4, so the next command shows the page again.
BOOL CPT_UpdateDownloaded::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case 55018:
        OnRestartNow();
        return TRUE;
    case 55004:
        if (UpdateRelease.critical == QLatin1String("1")) {
            CUpdateWarning warning(m_pWizard->Host()->GetMainWindow());
            if (warning.DoModal() == IDOK) {
                OnRestartNow();
            } else {
                g_bUpdateCancelled = 1;
                g_bUpdateDownloading = false;
                hide();
                m_pWizard->Host()->CloseMainFrame();
            }
        } else {
            m_pWizard->m_nUpdateState = 4;
            hide();
            g_bUpdateDownloading = false;
        }
        return TRUE;
    default:
        return CUpdatePage::OnCommand(wParam, lParam);
    }
}

// A non-critical release hides the page in state 4. For a critical one, the warning shows:
// refusing closes the main frame, and accepting leaves the page as it is.
void CPT_UpdateDownloaded::OnCancel()
{
    if (UpdateRelease.critical != QLatin1String("1")) {
        m_pWizard->m_nUpdateState = 4;
        hide();
        g_bUpdateDownloading = false;
        CUpdatePage::OnCancel();
        return;
    }
    CUpdateWarning warning(m_pWizard->Host()->GetMainWindow());
    if (warning.DoModal() != IDOK) {
        g_bUpdateCancelled = 1;
        hide();
        m_pWizard->Host()->CloseMainFrame();
    }
}

void CPT_UpdateDownloaded::OnRestartNow()
{
    CUpdateWizard* wizard = m_pWizard;
    // State 0 is set first, so a failed start leaves the wizard to begin again; nothing is
    // recorded unless the updater exists and starts.
    wizard->m_nUpdateState = 0;

    // The updater by its absolute path in the program folder, never by a name the system looks up.
    const QString updater = wizard->m_strProgramFolder + CUpdateWizard::UpdaterName();
    if (!QFileInfo::exists(updater)) {
        MessageBox(QStringLiteral("The specified file was not found."));
        return;
    }
    if (!orv::os::startProgram(updater, {}, wizard->m_strProgramFolder)) {
        MessageBox(QStringLiteral("The operating system denied access to the specified file."));
        return;
    }
    // Only an update handed to the updater is recorded as installed, and only then does the
    // release page wait for the next start (when it is a web address).
    appProfile().WriteProfileString(QStringLiteral("MainFrame"), QStringLiteral("StartupPage"),
                                    IsWebAddress(UpdateRelease.desc) ? UpdateRelease.desc : QString());
    UpdateRelease.status = LoadResString(57124);
    // The C locale gives English day and month names whatever the user's locale is.
    UpdateRelease.date = QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("dddd, MMMM dd, yyyy HH:mm:ss"));
    AppendUpdateHistory(UpdateRelease.name, UpdateRelease.extradesc, LoadResString(57125) + UpdateRelease.date,
                        LoadResString(40162) + UpdateRelease.status);
    // The updater runs: leave through the normal close, which saves the session and settings.
    hide();
    g_bUpdateDownloading = false;
    wizard->Host()->CloseMainFrame();
}

// Critical Update ----------------------------------------------------------------------------

CUpdateWarning::CUpdateWarning(QWidget* parent) : CDialog(2015, &SetupDialogTemplate<Ui::Dialog2015>, parent)
{
}

// ---------------------------------------------------------------------------------------------
// The wizard

CUpdateWizard::CUpdateWizard(CUpdateWizardHost* host)
    : m_strTempFolder(orv::os::privateTempFolder()), m_strProgramFolder(orv::os::programFolder()),
      m_strDescriptionAddress(UpdateServiceAddress(UpdateService::ReleaseDescription)), m_pHost(host)
{
}

// Deletes every page still alive; a QPointer whose page is already gone yields null, which delete
// ignores.
CUpdateWizard::~CUpdateWizard()
{
    DeleteAllPages();
}

QString CUpdateWizard::UpdaterName()
{
    return QStringLiteral("Orvupdate.exe");
}

void CUpdateWizard::DeleteClosingPages()
{
    // Deletes five pages and leaves the checking and passive pages; a page already gone gives
    // null, and deleting it does nothing.
    delete m_pDownloadPage.data();
    delete m_pNoUpdatesPage.data();
    delete m_pUpdateAvailablePage.data();
    delete m_pUpdateDownloadedPage.data();
    delete m_pUpdateProblemPage.data();
}

void CUpdateWizard::DeleteAllPages()
{
    // Adds the checking and passive pages to those DeleteClosingPages removes, so all seven go.
    DeleteClosingPages();
    delete m_pCheckingPage.data();
    delete m_pPassivePage.data();
}

// Hides the checking page, sets state 5 so that the next command checks again, and shows the
// problem page with the reason.
void CUpdateWizard::ShowProblem(const QString& reason)
{
    if (m_pCheckingPage)
        m_pCheckingPage->hide();
    m_nUpdateState = 5;
    if (m_pUpdateProblemPage) {
        m_pUpdateProblemPage->SetReason(reason);
        m_pUpdateProblemPage->ShowWindow(SW_SHOW);
    }
}

// Both the system's report and a connection to the description host must succeed, and the result
// is stored in g_bInternetConnected, which FetchUrlToFile reads. Otherwise the problem page runs
// modally on the stack and nothing else changes. After that, the cancel flag is cleared and a
// finished state 5 becomes 0.
void CUpdateWizard::OnCheckForUpdates()
{
    const auto modalProblem = [this] {
        CPT_WelcomeToSoftwareUpdate page(this);
        page.setParent(m_pHost->GetMainWindow(), page.windowFlags());
        page.DoModal();
    };
    g_bInternetConnected = m_pHost->IsConnectedToInternet() ? 1 : 0;
    if (!g_bInternetConnected.load()) {
        modalProblem();
        return;
    }
    g_bInternetConnected = m_pHost->CheckConnection(m_strDescriptionAddress) ? 1 : 0;
    if (!g_bInternetConnected.load()) {
        modalProblem();
        return;
    }
    g_bUpdateCancelled = 0;
    if (m_nUpdateState == 5)
        m_nUpdateState = 0;
    // A Checking page a cancelled check removed means starting over.
    if (m_nUpdateState == 1 && !m_pCheckingPage)
        m_nUpdateState = 0;

    // A page is shown through CWnd::ShowWindow when the widget is a CWnd; a null or other widget
    // is skipped.
    const auto show = [](QWidget* page) {
        if (auto* wnd = dynamic_cast<CWnd*>(page))
            wnd->ShowWindow(SW_SHOW);
    };
    const auto hidePage = [](QWidget* page) {
        if (page)
            page->hide();
    };
    // State 0 rebuilds all seven pages and shows the checking page; states 1 to 4 show their own
    // page and hide the others; any other value changes nothing.
    switch (m_nUpdateState) {
    case 0: {
        DeleteAllPages();
        QWidget* parent = m_pHost->GetMainWindow();
        const auto make = [parent](auto* page) {
            // Each page is parented to the main window as a separate dialog before Create.
            page->setParent(parent, Qt::Dialog);
            page->Create(parent);
            return page;
        };
        m_pCheckingPage = make(new CPT_CheckingForUpdatesDialog(this));
        m_pDownloadPage = make(new CPT_DownloadUpdate(this));
        m_pNoUpdatesPage = make(new CPT_NoUpdatesFound(this));
        m_pUpdateAvailablePage = make(new CPT_UpdateAvaibleDialog(this));
        m_pUpdateDownloadedPage = make(new CPT_UpdateDownloaded(this));
        m_pUpdateProblemPage = make(new CPT_WelcomeToSoftwareUpdate(this));
        m_pPassivePage = make(new CPT_PassiveUpdateAvaibleDialog(this));
        show(m_pCheckingPage);
        break;
    }
    case 1:
        show(m_pCheckingPage);
        hidePage(m_pUpdateAvailablePage);
        hidePage(m_pDownloadPage);
        hidePage(m_pUpdateDownloadedPage);
        hidePage(m_pUpdateProblemPage);
        break;
    case 2:
        show(m_pUpdateAvailablePage);
        hidePage(m_pDownloadPage);
        hidePage(m_pUpdateDownloadedPage);
        hidePage(m_pCheckingPage);
        hidePage(m_pUpdateProblemPage);
        break;
    case 3:
        show(m_pDownloadPage);
        hidePage(m_pUpdateDownloadedPage);
        hidePage(m_pCheckingPage);
        hidePage(m_pUpdateAvailablePage);
        hidePage(m_pUpdateProblemPage);
        break;
    case 4:
        show(m_pUpdateDownloadedPage);
        hidePage(m_pCheckingPage);
        hidePage(m_pUpdateAvailablePage);
        hidePage(m_pDownloadPage);
        hidePage(m_pUpdateProblemPage);
        break;
    default:
        break;
    }
}

QString CUpdateWizard::MenuText() const
{
    // Empty unless the connection flag is set and a download is in progress; states 0 and 1 both
    // read as checking.
    if (!g_bInternetConnected.load() || !g_bUpdateDownloading)
        return {};
    switch (m_nUpdateState) {
    case 0:
    case 1:
        return QStringLiteral("Checking for updates");
    case 2:
        return QStringLiteral("Update available");
    case 3:
        return QStringLiteral("Downloading update");
    case 4:
        return QStringLiteral("Update downloaded");
    case 5:
        return QStringLiteral("Check for updates");
    default:
        return {};
    }
}

// True when any of five pages is visible; the no-updates and passive pages are not counted.
bool CUpdateWizard::IsBusyPageVisible() const
{
    const QWidget* pages[] = {m_pCheckingPage, m_pUpdateAvailablePage, m_pDownloadPage, m_pUpdateDownloadedPage,
                              m_pUpdateProblemPage};
    for (const QWidget* page : pages) {
        if (page && page->isVisible())
            return true;
    }
    return false;
}
