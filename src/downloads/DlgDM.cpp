#include "DlgDM.h"

#include "DownloadLists.h"
#include "DownloadManager.h"
#include "DownloadMessages.h"
#include "HttpDownloadDlg.h"
#include "StatusLines.h"
#include "TransferFigures.h"

#include "settings/FrameSettings.h"
#include "widgets/XListCtrl.h"
#include "platform/framework/StringTable.h"
#include "platform/os/KnownFolders.h"
#include "platform/os/Launcher.h"
#include "platform/framework/SafeOwner.h"

#include "ui_49148.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {

constexpr int IDC_LIST = 57056;
constexpr int IDC_PAUSE_STOP = 57059;
constexpr int IDC_REMOVE = 1029;
constexpr int IDC_REMOVE_ALL = 1031;
constexpr int IDC_OPEN = 1030;
constexpr int IDC_NAME = 1069;
constexpr int IDC_DONE = 1070;
constexpr int IDC_RATE = 1071;
constexpr int IDC_SPEED_LIMIT = 57061;
constexpr int IDC_SPEED = 57062;
constexpr int IDC_SPEED_UNIT = 57064;
constexpr int IDC_SET_SPEED = 1032;
constexpr int IDC_FOLDER = 57060;
constexpr int IDC_CLEAN_UP = 57057;
constexpr int IDC_OPEN_FOLDER = 57058;

constexpr int kStatusColumn = 2;
constexpr int kFolderColumn = 3;
const QString kDesktopWord = QStringLiteral("Desktop");

} // namespace

CDlgDM::CDlgDM() : CDialog(IDD, &SetupDialogTemplate<Ui::Dialog49148>, nullptr)
{
    setModal(false);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowMinimizeButtonHint);
    m_list = dynamic_cast<CXListCtrl*>(GetDlgItem(IDC_LIST));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A failure's reason is longer than the window is wide: the lines below the list wrap it
    // within the window's width instead of widening the window.
    for (int id : {IDC_NAME, IDC_DONE, IDC_RATE}) {
        if (auto* label = qobject_cast<QLabel*>(GetDlgItem(id))) {
            label->setWordWrap(true);
            label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
        }
    }
    KeepStatusLinesStill();
    MapCommand(IDC_PAUSE_STOP, [this] { OnPauseStop(); });
    MapCommand(IDC_REMOVE, [this] { OnRemove(); });
    MapCommand(IDC_REMOVE_ALL, [this] { OnRemoveAll(); });
    MapCommand(IDC_OPEN, [this] { OnOpen(); });
    MapCommand(IDC_CLEAN_UP, [this] { OnCleanUpFolder(); });
    MapCommand(IDC_OPEN_FOLDER, [this] { OnOpenFolder(); });
    MapCommand(IDC_SPEED_LIMIT, [this] { OnSpeedLimitCheck(); });
    MapCommand(IDC_SET_SPEED, [this] { OnSetSpeedLimit(); });
    MapMessage(UM_DOWNLOAD_QUEUE_STARTED, [this](WPARAM, LPARAM) { UpdatePauseButton(); return LRESULT(0); });
    MapMessage(UM_DOWNLOAD_ITEM_STARTED, [this](WPARAM index, LPARAM) { OnItemStarted(int(index)); return LRESULT(0); });
    MapMessage(UM_DOWNLOAD_PROGRESS, [this](WPARAM, LPARAM) { OnDownloadProgress(); return LRESULT(0); });
    MapMessage(UM_DOWNLOAD_ITEM_STATE, [this](WPARAM index, LPARAM state) {
        SetItemState(int(index), int(state));
        return LRESULT(0);
    });
    MapMessage(UM_DOWNLOAD_QUEUE_ENDED, [this](WPARAM, LPARAM) {
        Refresh();
        UpdatePauseButton();
        // The worker tells the end of its run before it clears its running flag.
        ShowSelectedItem(false);
        return LRESULT(0);
    });
    QObject::connect(m_list, &QAbstractItemView::doubleClicked, this, [this] { OnOpen(); });
}

CDlgDM::~CDlgDM()
{
    theDownloadManager.SetWindow(nullptr);
    delete m_pHttpDlg;
}

BOOL CDlgDM::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_list->SetExtendedStyle(m_list->GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    setWindowIcon(QIcon::fromTheme(QStringLiteral("folder-download"),
                                   QApplication::style()->standardIcon(QStyle::SP_DialogSaveButton)));
    QObject::connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                     [this] { OnItemChanged(); });
    InitList();
    m_strFolder = g_Settings.DownloadsFolder.isEmpty() || IsDesktopFolder(g_Settings.DownloadsFolder)
        ? kDesktopWord : g_Settings.DownloadsFolder;
    m_bUseSpeedLimit = g_Settings.UseSpeedLimit != 0;
    m_strSpeed = g_Settings.SpeedLimit;
    m_bShownUseSpeedLimit = m_bUseSpeedLimit;
    m_strShownSpeed = m_strSpeed;
    UpdateData(false);
    OnSpeedLimitCheck();
    if (!theDownloadManager.IsRunning() && m_list->GetItemCount() > 0) {
        SetDlgItemText(IDC_PAUSE_STOP, QStringLiteral("Download"));
        GetDlgItem(IDC_PAUSE_STOP)->setEnabled(true);
    } else {
        UpdatePauseButton();
    }
    OnItemChanged();
    theDownloadManager.SetWindow(this);
    return TRUE;
}

void CDlgDM::InitList()
{
    // The list has its width only once the dialog is laid out at the size it opens with.
    if (layout()) {
        resize(sizeHint());
        layout()->activate();
    }
    // A hidden list's viewport follows only later; its size is known now.
    const int width = qMax(1, m_list->maximumViewportSize().width()) / 4;
    m_list->InsertColumn(0, QStringLiteral("Name"), LVCFMT_LEFT, width);
    m_list->InsertColumn(1, QStringLiteral("Url Path"), LVCFMT_LEFT, width);
    m_list->InsertColumn(kStatusColumn, QStringLiteral("Status"), LVCFMT_LEFT, width);
    // Items may go to several folders: each row names its own.
    m_list->InsertColumn(kFolderColumn, QStringLiteral("Folder"), LVCFMT_LEFT, width);
    for (int i = 0; i < theDownloadManager.GetCount(); ++i) {
        if (CUrlPtr item = theDownloadManager.GetItem(i))
            AddItem(*item);
    }
}

void CDlgDM::UpdateData(bool save)
{
    auto* check = qobject_cast<QCheckBox*>(GetDlgItem(IDC_SPEED_LIMIT));
    auto* speed = qobject_cast<QLineEdit*>(GetDlgItem(IDC_SPEED));
    auto* folder = qobject_cast<QLineEdit*>(GetDlgItem(IDC_FOLDER));
    if (save) {
        m_bUseSpeedLimit = check->isChecked();
        m_strSpeed = speed->text();
        m_strFolder = folder->text();
    } else {
        check->setChecked(m_bUseSpeedLimit);
        speed->setText(m_strSpeed);
        folder->setText(m_strFolder);
    }
}

void CDlgDM::Show(bool show)
{
    if (!show) {
        hide();
        return;
    }
    ShowSettings();
    this->show();
    // Shown by a download a page started, it leaves the keyboard where it was.
    BringAboveOwner(this);
}

void CDlgDM::ShowSettings()
{
    // The speed limit as the settings hold it now (the Options may have changed it since): a
    // closed window shows them whole, an open one keeps what the user typed where they did not
    // change.
    const bool open = isVisible();
    if (open)
        UpdateData(true);
    if (!open || (g_Settings.UseSpeedLimit != 0) != m_bShownUseSpeedLimit)
        m_bUseSpeedLimit = g_Settings.UseSpeedLimit != 0;
    if (!open || g_Settings.SpeedLimit != m_strShownSpeed)
        m_strSpeed = g_Settings.SpeedLimit;
    m_bShownUseSpeedLimit = g_Settings.UseSpeedLimit != 0;
    m_strShownSpeed = g_Settings.SpeedLimit;
    m_strFolder = g_Settings.DownloadsFolder.isEmpty() || IsDesktopFolder(g_Settings.DownloadsFolder)
        ? kDesktopWord : g_Settings.DownloadsFolder;
    UpdateData(false);
    for (int id : {IDC_SPEED, IDC_SPEED_UNIT, IDC_SET_SPEED})
        GetDlgItem(id)->setEnabled(m_bUseSpeedLimit);
}

void CDlgDM::SettingsChanged()
{
    // The limit the settings hold is the one in force, for the transfer going on too.
    theDownloadManager.SetSpeedLimit(SpeedLimitValue(g_Settings.SpeedLimit));
    if (isVisible())
        ShowSettings(); // a hidden window reads them when it shows
}

void CDlgDM::UpdatePauseButton()
{
    bool pending = false;
    for (int i = 0; i < theDownloadManager.GetCount(); ++i) {
        if (theDownloadManager.GetState(i) != DOWNLOAD_COMPLETED) {
            pending = true;
            break;
        }
    }
    GetDlgItem(IDC_PAUSE_STOP)->setEnabled(pending);
    SetDlgItemText(IDC_PAUSE_STOP, theDownloadManager.IsRunning() ? QStringLiteral("Pause/Stop")
                                                                  : QStringLiteral("Download"));
}

void CDlgDM::AddItem(const CUrl& record)
{
    m_list->setUpdatesEnabled(false);
    const int row = m_list->InsertItem(m_list->GetItemCount(), record.m_strName);
    m_list->SetItemText(row, 1, record.m_strUrl);
    m_list->SetItemText(row, kStatusColumn, DownloadStateName(record.m_nState.load()));
    m_list->SetItemText(row, kFolderColumn, QDir::toNativeSeparators(record.m_strFolder));
    m_list->setUpdatesEnabled(true);
}

// The engine's call at the start of a run.
void CDlgDM::ClearFigures()
{
    ClearLines();
    m_bSelectedShown = false;
    ShowSelectedItem(true);
}

// The status and rate lines share a room two lines high: a reason wrapped to a second line takes
// the rate line's place (empty then), so the list and the buttons never move while it shows.
void CDlgDM::KeepStatusLinesStill()
{
    auto* grid = qobject_cast<QGridLayout*>(layout());
    auto* status = qobject_cast<QLabel*>(GetDlgItem(IDC_DONE));
    auto* rate = qobject_cast<QLabel*>(GetDlgItem(IDC_RATE));
    if (!grid || !status || !rate)
        return;
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(status), &row, &column, &rowSpan, &columnSpan);
    grid->removeWidget(status);
    grid->removeWidget(rate);
    const int spacing = grid->verticalSpacing() >= 0 ? grid->verticalSpacing() : 0;
    grid->addWidget(new CStatusLines(status, rate, spacing, this), row, column, 2, columnSpan);
    if (QLayoutItem* caption = grid->itemAtPosition(row, 0))
        caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void CDlgDM::ClearLines()
{
    SetDlgItemText(IDC_NAME, QString());
    SetDlgItemText(IDC_DONE, QString());
    SetDlgItemText(IDC_RATE, QString());
}

void CDlgDM::Refresh()
{
    ClearLines();
    m_bSelectedShown = false;
    if (m_bProgressShown) {
        for (int row = 0; row < m_list->GetItemCount(); ++row) {
            const ListCellData* cell = m_list->GetCellData(row, kStatusColumn);
            if (cell && cell->bProgressBar)
                m_list->DeleteProgress(row, kStatusColumn);
        }
        m_bProgressShown = false;
    }
    for (int row = 0; row < m_list->GetItemCount(); ++row) {
        m_list->SetBold(row, 0, FALSE);
        m_list->SetBold(row, 1, FALSE);
    }
}

void CDlgDM::SetItemState(int index, int state)
{
    if (index < 0 || index >= m_list->GetItemCount())
        return;
    // Any state but "In progress" ends the item's showing as the one in progress: a failed
    // item left its bar and kept the next item from showing its own.
    if (state != DOWNLOAD_IN_PROGRESS) {
        m_list->SetBold(index, 0, FALSE);
        m_list->SetBold(index, 1, FALSE);
        const ListCellData* cell = m_list->GetCellData(index, kStatusColumn);
        if (cell && cell->bProgressBar) {
            m_list->DeleteProgress(index, kStatusColumn);
            m_bProgressShown = false;
            ClearLines();
            m_bSelectedShown = false;
        }
    }
    theDownloadManager.SetState(index, state);
    m_list->SetItemText(index, kStatusColumn, StatusText(index, state));
    // A failure's reason is longer than the column: on the pointer too, without the word the
    // column shows, so that it fits the list's tips.
    m_list->SetItemToolTipText(index, kStatusColumn,
                               state == DOWNLOAD_STOPPED ? theDownloadManager.GetFailure(index) : QString());
    ShowSelectedItem();
}

// Between runs, the lines below the list tell the selected item's name and status (a failed
// item's reason in full); during a run they belong to the item in progress, except while a
// failed item is selected: its reason is what the user asks for then.
void CDlgDM::ShowSelectedItem()
{
    ShowSelectedItem(m_bProgressShown || theDownloadManager.IsRunning());
}

void CDlgDM::ShowSelectedItem(bool runGoing)
{
    const QModelIndexList selected = m_list->selectionModel()->selectedRows();
    const int row = selected.size() == 1 ? selected.first().row() : -1;
    const CUrlPtr item = theDownloadManager.GetItem(row);
    if (runGoing) {
        const bool inProgress = m_bProgressShown && row == theDownloadManager.GetCurrentIndex();
        const bool failed = item && !inProgress && item->m_nState.load() == DOWNLOAD_STOPPED
            && !theDownloadManager.GetFailure(row).isEmpty();
        if (failed) {
            m_bSelectedShown = true;
            SetDlgItemText(IDC_NAME, item->m_strName);
            SetDlgItemText(IDC_DONE, StatusText(row, DOWNLOAD_STOPPED));
            SetDlgItemText(IDC_RATE, QString());
        } else if (m_bSelectedShown) {
            m_bSelectedShown = false;
            ShowRunFigures();
        }
        return;
    }
    m_bSelectedShown = false;
    if (!item) {
        ClearLines();
        return;
    }
    SetDlgItemText(IDC_NAME, item->m_strName);
    SetDlgItemText(IDC_DONE, StatusText(row, item->m_nState.load()));
    SetDlgItemText(IDC_RATE, QString());
}

// The lines below the list back on the item in progress, with its last figures.
void CDlgDM::ShowRunFigures()
{
    ClearLines();
    if (!m_bProgressShown)
        return;
    if (CUrlPtr current = theDownloadManager.GetItem(theDownloadManager.GetCurrentIndex()))
        SetDlgItemText(IDC_NAME, current->m_strName);
    OnDownloadProgress();
}

// The state's name; a failed item says why instead.
QString CDlgDM::StatusText(int index, int state) const
{
    const QString failure = state == DOWNLOAD_STOPPED ? theDownloadManager.GetFailure(index) : QString();
    return failure.isEmpty() ? DownloadStateName(state) : QStringLiteral("Failed: ") + failure;
}

void CDlgDM::OnPauseStop()
{
    const int current = theDownloadManager.GetCurrentIndex();
    const bool currentPending = current >= 0 && current < theDownloadManager.GetCount()
        && theDownloadManager.GetState(current) != DOWNLOAD_COMPLETED;
    if (theDownloadManager.IsRunning()) {
        theDownloadManager.Stop();
        if (currentPending)
            SetItemState(current, DOWNLOAD_PAUSED);
    } else {
        if (m_list->GetItemCount() == 0)
            return;
        if (currentPending)
            theDownloadManager.SetState(current, DOWNLOAD_IN_PROGRESS);
        // The run begins with the selected item that is still to do, then takes the others.
        theDownloadManager.StartQueue(FirstSelectedToDo());
    }
    Refresh();
    UpdatePauseButton();
}

int CDlgDM::FirstSelectedToDo() const
{
    int first = -1;
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows()) {
        const int row = index.row();
        if (theDownloadManager.GetState(row) != DOWNLOAD_COMPLETED && (first < 0 || row < first))
            first = row;
    }
    return first < 0 ? 0 : first;
}

void CDlgDM::OnRemove()
{
    QList<int> rows;
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    QList<CUrlPtr> removed;
    for (int row : rows) {
        const bool current = theDownloadManager.IsRunning() && row == theDownloadManager.GetCurrentIndex();
        if (current || theDownloadManager.GetState(row) == DOWNLOAD_IN_PROGRESS) {
            theDownloadManager.Stop();
            Refresh();
            UpdatePauseButton();
        }
        removed.append(theDownloadManager.GetItem(row));
        m_list->DeleteItem(row);
        theDownloadManager.RemoveAt(row);
    }
    UpdatePauseButton();
    DiscardUnfinishedFiles(removed);
}

void CDlgDM::OnRemoveAll()
{
    theDownloadManager.SetWindow(nullptr);
    QList<CUrlPtr> removed;
    if (m_list->GetItemCount() > 0
        && ::MessageBox(this, QStringLiteral("Are you sure?"), QStringLiteral("Orvella"), MB_YESNO) == IDYES) {
        theDownloadManager.Stop();
        for (int i = 0; i < theDownloadManager.GetCount(); ++i)
            removed.append(theDownloadManager.GetItem(i));
        m_list->DeleteAllItems();
        theDownloadManager.RemoveAll();
    }
    Refresh();
    UpdatePauseButton();
    theDownloadManager.SetWindow(this);
    DiscardUnfinishedFiles(removed);
}

// Once out of the list, an unfinished file is known to nothing that could finish it or clean it
// up: what this program wrote of it goes with its row.
void CDlgDM::DiscardUnfinishedFiles(const QList<CUrlPtr>& removed)
{
    QStringList kept;
    for (const CUrlPtr& item : removed) {
        if (item && !theDownloadManager.DiscardUnfinishedFile(item))
            kept.append(QDir::toNativeSeparators(item->m_strFolder + u'/' + item->m_strName));
    }
    if (!kept.isEmpty())
        ::MessageBox(this, QStringLiteral("The unfinished download could not be deleted:\n\n%1").arg(kept.join(u'\n')),
                     QStringLiteral("Orvella"), MB_OK | MB_ICONEXCLAMATION);
}

void CDlgDM::OnOpen()
{
    UpdateData(true);
    int chosen = -1;
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows()) {
        if (theDownloadManager.GetState(index.row()) == DOWNLOAD_COMPLETED)
            chosen = qMax(chosen, index.row());
    }
    if (chosen < 0)
        return;
    if (CUrlPtr item = theDownloadManager.GetItem(chosen))
        OpenDownloadedFile(item->m_strFolder + u'/' + item->m_strName);
}

void CDlgDM::OnItemChanged()
{
    ShowSelectedItem();
    GetDlgItem(IDC_OPEN)->setEnabled(false);
    const QModelIndexList selected = m_list->selectionModel()->selectedRows();
    GetDlgItem(IDC_REMOVE)->setEnabled(!selected.isEmpty());
    for (const QModelIndex& index : selected) {
        if (theDownloadManager.GetState(index.row()) == DOWNLOAD_COMPLETED) {
            GetDlgItem(IDC_OPEN)->setEnabled(true);
            break;
        }
    }
}

void CDlgDM::OnCleanUpFolder()
{
    UpdateData(true);
    const QString folder = m_strFolder.trimmed();
    if (folder.isEmpty()) {
        ::MessageBox(this, QStringLiteral("Type the folder to clean up in the box below the list."),
                     QStringLiteral("Orvella"), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const QString question = QStringLiteral("This operation will delete all files downloaded using the\n"
                                            "Download Manager to the folder shown below.\n\n")
        + m_strFolder + QStringLiteral("\n\nDo you wish to proceed?");
    if (::MessageBox(this, question, QStringLiteral("Orvella"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    theDownloadManager.SetWindow(nullptr);
    theDownloadManager.Stop();
    Refresh();
    UpdatePauseButton();
    const QString path = folder == kDesktopWord ? GetDesktopFolder() : folder;
    QStringList notDeleted;
    const bool cleaned = CleanUpFolder(folder, &notDeleted);
    theDownloadManager.SetWindow(this);
    // The folder's list went with its files; what the window still lists is written again.
    theDownloadManager.ListFileRemoved(path);
    theDownloadManager.ListChanged();
    if (!path.isEmpty())
        ShowDeletedFilesAsReady(path);
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        ::MessageBox(this, QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(folder)),
                     QStringLiteral("Orvella"), MB_OK | MB_ICONEXCLAMATION);
    } else if (!cleaned) {
        ::MessageBox(this, QStringLiteral("Some downloaded files in %1 could not be deleted:\n\n%2")
                               .arg(QDir::toNativeSeparators(path), notDeleted.join(u'\n')),
                     QStringLiteral("Orvella"), MB_OK | MB_ICONEXCLAMATION);
    }
}

// Items of the folder whose files are gone are to be fetched anew.
void CDlgDM::ShowDeletedFilesAsReady(const QString& folder)
{
    const QString cleaned = QDir::cleanPath(folder);
    for (int i = 0; i < theDownloadManager.GetCount(); ++i) {
        const CUrlPtr item = theDownloadManager.GetItem(i);
        if (!item || QDir::cleanPath(item->m_strFolder) != cleaned || item->m_nState.load() == DOWNLOAD_READY)
            continue;
        if (!QFileInfo::exists(item->m_strFolder + u'/' + item->m_strName)) {
            theDownloadManager.ForgetWrittenFile(i);
            SetItemState(i, DOWNLOAD_READY);
        }
    }
    OnItemChanged();
    UpdatePauseButton();
}

void CDlgDM::OnOpenFolder()
{
    UpdateData(true);
    const QString folder = m_strFolder == kDesktopWord ? GetDesktopFolder() : m_strFolder.trimmed();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        ::MessageBox(this, QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(m_strFolder)),
                     QStringLiteral("Orvella"), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    QPointer<CDlgDM> self(this);
    orv::os::openDocumentReporting(QUrl::fromLocalFile(folder), [self, folder](bool opened) {
        if (!opened && self)
            ::MessageBox(self, QStringLiteral("The folder %1 could not be opened: no program on this desktop "
                                              "opens folders.").arg(QDir::toNativeSeparators(folder)),
                         QStringLiteral("Orvella"), MB_OK | MB_ICONEXCLAMATION);
    });
}

void CDlgDM::OnSpeedLimitCheck()
{
    UpdateData(true);
    for (int id : {IDC_SPEED, IDC_SPEED_UNIT, IDC_SET_SPEED})
        GetDlgItem(id)->setEnabled(m_bUseSpeedLimit);
    g_Settings.UseSpeedLimit = m_bUseSpeedLimit ? 1 : 0;
    g_Settings.SpeedLimit = m_strSpeed;
    m_bShownUseSpeedLimit = m_bUseSpeedLimit;
    m_strShownSpeed = m_strSpeed;
    theDownloadManager.SetSpeedLimit(SpeedLimitValue(m_strSpeed));
}

void CDlgDM::OnSetSpeedLimit()
{
    UpdateData(true);
    // Kept as the setting too: the next item, and the next run, take the limit from it.
    g_Settings.SpeedLimit = m_strSpeed;
    m_strShownSpeed = m_strSpeed;
    theDownloadManager.SetSpeedLimit(SpeedLimitValue(m_strSpeed));
}

void CDlgDM::OnOK()
{
    UpdateData(true);
    // Only what the user changed here: a value the Options changed meanwhile is not put back.
    if (m_bUseSpeedLimit != m_bShownUseSpeedLimit)
        g_Settings.UseSpeedLimit = m_bUseSpeedLimit ? 1 : 0;
    if (m_strSpeed != m_strShownSpeed)
        g_Settings.SpeedLimit = m_strSpeed;
    m_bShownUseSpeedLimit = g_Settings.UseSpeedLimit != 0;
    m_strShownSpeed = g_Settings.SpeedLimit;
    Show(false);
}

void CDlgDM::OnCancel()
{
    // Esc and the close box hide the window; it lives as long as the frame.
    Show(false);
}

void CDlgDM::OnItemStarted(int index)
{
    if (m_bProgressShown || index < 0 || index >= m_list->GetItemCount())
        return;
    m_list->SetProgress(index, kStatusColumn);
    GetDlgItem(IDC_PAUSE_STOP)->setEnabled(true);
    for (int row = 0; row < m_list->GetItemCount(); ++row) {
        m_list->SetBold(row, 0, row == index);
        m_list->SetBold(row, 1, row == index);
    }
    m_bProgressShown = true;
    if (m_bSelectedShown)
        ShowSelectedItem(true); // the selected failed item may be the one that started again
    else if (CUrlPtr item = theDownloadManager.GetItem(index))
        SetDlgItemText(IDC_NAME, item->m_strName);
}

void CDlgDM::OnDownloadProgress()
{
    const DownloadProgress progress = theDownloadManager.GetProgress();
    if (!m_bSelectedShown)
        SetDlgItemText(IDC_DONE, FormatDoneOfTotal(progress.bytesDone, progress.bytesTotal));
    // The last sample: the figures of most blocks carry none.
    if (progress.lastSecondsLeft != -1 && !m_bSelectedShown) {
        SetDlgItemText(IDC_RATE, FormatRateAndTimeLeft(progress.lastRate, progress.lastSecondsLeft));
    }
    if (m_bProgressShown && progress.bytesTotal > 0) {
        const int percent = int(qMin<ULONGLONG>(100, progress.bytesDone * 100 / progress.bytesTotal));
        m_list->UpdateProgress(theDownloadManager.GetCurrentIndex(), kStatusColumn, percent);
    }
}

void CDlgDM::DownloadAndOpen(const QString& url, const QString& name, QWidget* owner)
{
    if (!owner)
        owner = this;
    if (m_pHttpDlg) {
        if (!m_pHttpDlg->IsFinished()) {
            ::MessageBox(owner, QStringLiteral("Downloading process is running..."), QString(), MB_OK);
            return;
        }
        delete m_pHttpDlg;
        m_pHttpDlg = nullptr;
    }
    // A private folder of its own per download (mode 0700), so the file keeps the name the user
    // saw; in the user's cache folder, since a file kept there may hold the user's edits, and a
    // reboot or a cleaner empties the temporary folder.
    const QString temp = orv::os::privateCacheFolder();
    if (temp.isEmpty())
        return;
    const QString safeName = SafeDownloadName(name.isEmpty() ? NameFromUrl(url) : name);
    if (safeName.isEmpty())
        return;
    auto folder = std::make_unique<QTemporaryDir>(temp + QStringLiteral("open-XXXXXX"));
    if (!folder->isValid())
        return;
    const QString path = folder->filePath(safeName);
    m_pHttpDlg = new CHttpDownloadDlg(owner);
    m_pHttpDlg->m_strUrl = url;
    m_pHttpDlg->m_strLocalFile = path;
    m_pHttpDlg->m_cookieSource = theDownloadManager.CHttpDownloader::m_cookieSource;
    m_pHttpDlg->m_knownLogins = theDownloadManager.CHttpDownloader::m_knownLogins;
    m_pHttpDlg->m_strUserAgent = theDownloadManager.CHttpDownloader::m_strUserAgent;
    m_pHttpDlg->m_bOpenWhenDone = false; // opened below, where what becomes of the file is known
    const INT_PTR result = m_pHttpDlg->DoModal();
    delete m_pHttpDlg;
    m_pHttpDlg = nullptr;
    if (result != IDOK)
        return; // the folder goes now, with whatever a cancelled transfer left in it
    m_openedDownloads.HandOver(std::move(folder), path, owner);
}
