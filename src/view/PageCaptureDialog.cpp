/*
 * The capture dialog's half of CPT_PrintAsWebPage, plus the CDlgPrn wait dialog. The constructor
 * reads the "WebCapture" settings and keeps a copy in m_stored, and the destructor writes back
 * only the values that differ from that copy. OnInitDialog fills the size controls, the format
 * list and the mode's heading, caption and icon from m_nMode. After that, the style buttons,
 * OnFormatChange and OnOK keep m_nCaptureWidth/m_nCaptureHeight and m_strMimeType up to date for
 * the capture. CDlgPrn starts a timer when it opens and closes itself with OK when the timer
 * fires.
 */
#include "PageCapture.h"

#include "ui_50015.h"
#include "ui_57912.h"

#include "platform/framework/StringTable.h"
#include "platform/framework/View.h"
#include "platform/framework/WinApp.h"
#include "platform/framework/WindowMessages.h"
#include "platform/os/PathKind.h"
#include "system/FolderHelpers.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStandardPaths>

const char* const CPT_PrintAsWebPage::kSection = "WebCapture";

namespace {

// Combo-box order: the selected index is passed straight to pagecapture::MimeForFormat. The fifth
// entry is only added when m_nMode is not 0.
const char* const kFormatNames[] = {
    "JPEG File Interchange Format (*.jpg;*.jpeg)", "Portable Network Graphics (*.png)", "Windows Bitmap (*.bmp)",
    "Graphics Interchange Format (*.gif)", "Tag Image File Format (*.tif;*.tiff)",
};

struct ModeText
{
    UINT heading;
    UINT caption;
    const char* icon;
};

// Indexed by m_nMode clamped to 0-2. Holds two string-table ids for LoadResString and a theme icon
// name.
const ModeText kModes[] = {
    {57109, 57086, "document-print"},
    {57106, 57107, "document-edit"},
    {57108, 57088, "camera-photo"},
};

QString section() { return QString::fromLatin1(CPT_PrintAsWebPage::kSection); }

// The decimal number at the start of the text; false when there is none.
bool leadingNumber(const QString& text, int* value)
{
    // Reads an optional sign, then digits. For "  120px" the scan stops at 'p' and gives 120. For
    // "px" or a lone "-" the prefix does not convert, so false is returned and *value is left as
    // it was. A number too large for int also fails the conversion.
    const QString trimmed = text.trimmed();
    int end = 0;
    if (end < trimmed.size() && (trimmed[end] == QChar('-') || trimmed[end] == QChar('+')))
        ++end;
    while (end < trimmed.size() && trimmed[end].isDigit())
        ++end;
    bool ok = false;
    const int number = trimmed.left(end).toInt(&ok);
    if (ok)
        *value = number;
    return ok;
}

// Used only when the dialog has no Cancel button to measure.
constexpr int kButtonHeight = 24;
constexpr int kButtonMargin = 10;

} // namespace

QString CPT_PrintAsWebPage::DefaultImageFolder()
{
    // Where the user keeps pictures, else the per-user data folder; never the program's folder.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // A Pictures location equal to the home folder is rejected, so images never go straight into
    // the home folder.
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir() && pictures != QDir::homePath())
        return QDir(pictures).absolutePath() + u'/';
    // Both branches return a path ending in '/'.
    const QString own = GetAppDataFolder() + QStringLiteral("Images/");
    QDir().mkpath(own);
    return own;
}

CPT_PrintAsWebPage::CPT_PrintAsWebPage(QWidget* parent)
    : CDialog(50015, &SetupDialogTemplate<Ui::Dialog50015>, parent)
{
    m_strImageFolder = DefaultImageFolder();
    m_strMimeType = QStringLiteral("image/png");
    m_strImagePath.clear();
    m_nCaptureWidth = 0;
    m_nCaptureHeight = 0;
    if (CWinApp* app = AfxGetApp()) {
        m_iCaptureStyle = int(app->GetProfileInt(section(), QStringLiteral("iCaptureStyle"), 1));
        m_iEstimatedPageWidth = int(app->GetProfileInt(section(), QStringLiteral("iEstimatedPageWidth"), 1050));
        m_iEstimatedPageHeight = int(app->GetProfileInt(section(), QStringLiteral("iEstimatedPageHeight"), 3000));
        m_iSelectedFormat = int(app->GetProfileInt(section(), QStringLiteral("iSelectedFormat"), 1));
        // A stored folder equal to the old program-folder default is replaced by the per-user
        // default.
        m_strSavedImageFolder = app->GetProfileString(section(), QStringLiteral("sImageFolder"), m_strImageFolder);
        // A folder kept from the time the program's own folder was the default is not the
        // user's to write in.
        if (m_strSavedImageFolder == GetProgramFolder() + QStringLiteral("Images/"))
            m_strSavedImageFolder = m_strImageFolder;
        m_bBorders = int(app->GetProfileInt(section(), QStringLiteral("bBorders"), 0));
        // imageFolder is read again, unmapped. When the program-folder value was replaced above,
        // the destructor sees a difference and stores the new default. Without an app, m_stored
        // keeps the header defaults.
        m_stored = {m_iCaptureStyle, m_iEstimatedPageWidth, m_iEstimatedPageHeight, m_iSelectedFormat,
                    app->GetProfileString(section(), QStringLiteral("sImageFolder"), m_strImageFolder), m_bBorders};
    }
    m_boldFont = font();
    m_boldFont.setBold(true);

    // The three style buttons map to styles 0-2. 50038/50040 expand the dialog, and 50039/50041
    // make it compact again.
    MapCommand(50026, [this] { OnCaptureStyle(0); });
    MapCommand(50072, [this] { OnCaptureStyle(1); });
    MapCommand(50028, [this] { OnCaptureStyle(2); });
    if (auto* list = qobject_cast<QComboBox*>(GetDlgItem(50034)))
        connect(list, &QComboBox::currentIndexChanged, this, [this] { OnFormatChange(); });
    MapCommand(50038, [this] { ShowOptions(FALSE); });
    MapCommand(50040, [this] { ShowOptions(FALSE); });
    MapCommand(50039, [this] { ShowOptions(TRUE); });
    MapCommand(50041, [this] { ShowOptions(TRUE); });

    // The spins write their position into their edits, as buddies do.
    for (auto [spinId, editId] : {std::pair{50032, 50029}, std::pair{50031, 50030}}) {
        auto* spin = qobject_cast<QSpinBox*>(GetDlgItem(spinId));
        if (spin)
            connect(spin, &QSpinBox::valueChanged, this, [this, edit = editId](int value) {
                SetDlgItemText(edit, QString::number(value));
            });
    }
}

CPT_PrintAsWebPage::~CPT_PrintAsWebPage()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    const auto writeInt = [&](const char* entry, int value, int read) {
        if (value != read)
            app->WriteProfileInt(section(), QLatin1String(entry), value);
    };
    writeInt("iCaptureStyle", m_iCaptureStyle, m_stored.captureStyle);
    writeInt("iEstimatedPageWidth", m_iEstimatedPageWidth, m_stored.pageWidth);
    writeInt("iEstimatedPageHeight", m_iEstimatedPageHeight, m_stored.pageHeight);
    writeInt("iSelectedFormat", m_iSelectedFormat, m_stored.format);
    if (m_strSavedImageFolder != m_stored.imageFolder)
        app->WriteProfileString(section(), QStringLiteral("sImageFolder"), m_strSavedImageFolder);
    writeInt("bBorders", m_bBorders, m_stored.borders);
}

BOOL CPT_PrintAsWebPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    CleanTempFolders();
    auto* widthSpin = qobject_cast<QSpinBox*>(GetDlgItem(50032));
    auto* heightSpin = qobject_cast<QSpinBox*>(GetDlgItem(50031));
    if (widthSpin) {
        widthSpin->setRange(50, 5000);
        // Out-of-range stored values are clamped for the spin; for example, 9000 becomes 7000. The
        // edits below are set afterwards and show the stored value as is.
        widthSpin->setValue(qBound(50, m_iEstimatedPageWidth, 5000));
    }
    if (heightSpin) {
        heightSpin->setRange(50, 7000);
        heightSpin->setValue(qBound(50, m_iEstimatedPageHeight, 7000));
    }
    SetDlgItemText(50029, QString::number(m_iEstimatedPageWidth));
    SetDlgItemText(50030, QString::number(m_iEstimatedPageHeight));
    const int styleButtons[] = {50026, 50072, 50028};
    // A stored style outside 0-2 leaves no style button checked.
    if (m_iCaptureStyle >= 0 && m_iCaptureStyle <= 2)
        CheckDlgButton(styleButtons[m_iCaptureStyle], BST_CHECKED);

    // The starting capture size. Styles 0 and 1 do not run OnCaptureStyle here, so this size stays
    // in effect until the user clicks a style button.
    m_nCaptureWidth = 1050;
    m_nCaptureHeight = 7000;
    for (int id : {50032, 50031, 50029, 50030}) {
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(false);
    }
    if (auto* list = qobject_cast<QComboBox*>(GetDlgItem(50034))) {
        // Blocking signals keeps clear() and addItem() from triggering OnFormatChange. That call
        // would overwrite m_iSelectedFormat before it is checked below.
        const QSignalBlocker quiet(list);
        list->clear();
        const int count = m_nMode == 0 ? 4 : 5;
        for (int i = 0; i < count; ++i)
            list->addItem(QString::fromLatin1(kFormatNames[i]));
    }
    for (int id : {50037, 50026, 50072, 50028}) {
        if (QWidget* control = GetDlgItem(id))
            control->setFont(m_boldFont);
    }
    const ModeText& mode = kModes[qBound(0, m_nMode, 2)];
    SetDlgItemText(50037, LoadResString(mode.heading));
    setWindowTitle(LoadResString(mode.caption));
    if (auto* icon = qobject_cast<QLabel*>(GetDlgItem(50036)))
        icon->setPixmap(QIcon::fromTheme(QString::fromLatin1(mode.icon)).pixmap(32, 32));

    // Mode 0 lists only four formats, so index 4 falls back to 1. The range check below also
    // catches negative or other out-of-range indexes.
    if (m_iSelectedFormat == 4 && m_nMode == 0)
        m_iSelectedFormat = 1;
    if (auto* list = qobject_cast<QComboBox*>(GetDlgItem(50034))) {
        if (m_iSelectedFormat < 0 || m_iSelectedFormat >= list->count())
            m_iSelectedFormat = 1;
        const QSignalBlocker quiet(list);
        list->setCurrentIndex(m_iSelectedFormat);
    }
    // Signals were blocked, so the MIME type is set here directly.
    m_strMimeType = pagecapture::MimeForFormat(m_iSelectedFormat);
    CheckDlgButton(50073, m_bBorders ? BST_CHECKED : BST_UNCHECKED);
    // The dialog opens in its compact layout.
    ShowOptions(TRUE);
    // Only the custom style needs its edits enabled and read at start-up.
    if (IsDlgButtonChecked(50028))
        OnCaptureStyle(2);
    return TRUE;
}

void CPT_PrintAsWebPage::OnCaptureStyle(int style)
{
    m_iCaptureStyle = style;
    const bool custom = style == 2;
    for (int id : {50032, 50031, 50029, 50030}) {
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(custom);
    }
    if (style == 0) {
        // If there is no active view, or it is not a widget, the previous capture size stays.
        if (CView* view = GetActiveTabViewLocked()) {
            auto* widget = dynamic_cast<QWidget*>(view);
            if (widget) {
                m_nCaptureWidth = widget->width();
                m_nCaptureHeight = widget->height();
            }
        }
    } else if (style == 1) {
        m_nCaptureWidth = 1050;
        m_nCaptureHeight = 20000;
    } else {
        // Custom sizes are also kept as the estimate, so they are stored when the dialog is
        // destroyed.
        ReadEdits(true);
    }
}

void CPT_PrintAsWebPage::ReadEdits(bool intoEstimate)
{
    int value = 0;
    // Each dimension is parsed separately. Text that does not parse leaves that dimension
    // unchanged.
    if (leadingNumber(GetDlgItemText(50029), &value)) {
        m_nCaptureWidth = value;
        if (intoEstimate)
            m_iEstimatedPageWidth = value;
    }
    if (leadingNumber(GetDlgItemText(50030), &value)) {
        m_nCaptureHeight = value;
        if (intoEstimate)
            m_iEstimatedPageHeight = value;
    }
}

void CPT_PrintAsWebPage::OnFormatChange()
{
    if (auto* list = qobject_cast<QComboBox*>(GetDlgItem(50034))) {
        m_iSelectedFormat = list->currentIndex();
        m_strMimeType = pagecapture::MimeForFormat(m_iSelectedFormat);
    }
}

void CPT_PrintAsWebPage::OnOK()
{
    // Picks up text typed after the custom style was chosen. The stored estimate keeps the value
    // it had when the style was selected.
    if (IsDlgButtonChecked(50028))
        ReadEdits(false);
    m_bBorders = IsDlgButtonChecked(50073) ? 1 : 0;
    CDialog::OnOK();
}

void CPT_PrintAsWebPage::ShowOptions(BOOL bCompact)
{
    auto show = [this](int id, bool visible) {
        if (QWidget* control = GetDlgItem(id))
            control->setVisible(visible);
    };
    show(50042, !bCompact);
    show(50040, bCompact);
    show(50038, bCompact);
    show(50039, !bCompact);
    show(50041, !bCompact);
    // Compact mode moves OK and Cancel to x 165 and 245 at y 128. Expanded mode keeps their x and
    // uses y 403.
    const int y = bCompact ? 128 : 403;
    if (QWidget* ok = GetDlgItem(IDOK))
        ok->move(bCompact ? 165 : ok->x(), y);
    QWidget* cancel = GetDlgItem(IDCANCEL);
    if (cancel)
        cancel->move(bCompact ? 245 : cancel->x(), y);
    // Below the buttons only the margin at their right, as in either size of the dialog.
    const int margin = cancel ? width() - cancel->geometry().right() - 1 : kButtonMargin;
    setFixedHeight(y + (cancel ? cancel->height() : kButtonHeight) + margin);
}

void CPT_PrintAsWebPage::CleanTempFolders()
{
    // Only the capture's own temporary folders, in the per-user data folder: the image and the
    // strips of the last print. Nothing beside the executable is touched.
    const QString appData = GetAppDataFolder();
    if (appData.isEmpty())
        return;
    for (const QString& folder : {appData + QStringLiteral("Temp/"), appData + QStringLiteral("Temp/Temp/")}) {
        // The listing is not recursive, which is why Temp/Temp/ gets its own pass. Symbolic links,
        // hidden files and subfolders are left in place. A folder that does not exist gives an
        // empty list.
        const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks);
        for (const QFileInfo& file : files) {
            if (!file.isHidden())
                QFile::remove(file.absoluteFilePath());
        }
    }
}

// --- Wait dialog ---------------------------------------------------------------------------

CDlgPrn::CDlgPrn(QWidget* parent) : CDialog(57912, &SetupDialogTemplate<Ui::Dialog57912>, parent) {}

void CDlgPrn::OnTimer(UINT_PTR)
{
    // Stopping the timer first means it fires only once before the dialog ends.
    KillTimer(1000);
    EndDialog(IDOK);
}

BOOL CDlgPrn::OnInitDialog()
{
    CDialog::OnInitDialog();
    setWindowTitle(m_strTitle);
    // The icon is chosen by an exact match on the title text. Any other title gets the print icon.
    const char* icon = m_strTitle == QLatin1String("Edit as Image")   ? "document-edit"
                       : m_strTitle == QLatin1String("Save as Image") ? "camera-photo"
                                                                      : "document-print";
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(50036)))
        label->setPixmap(QIcon::fromTheme(QString::fromLatin1(icon)).pixmap(32, 32));
    // m_nDelay is in milliseconds.
    SetTimer(1000, UINT(m_nDelay));
    return TRUE;
}
