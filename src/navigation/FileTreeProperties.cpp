/*
 * Shows the Properties dialog for one path. setupProperties, passed to CDialog, builds a form with
 * one selectable label per control id plus an OK button, and tags each control with its id under
 * kControlIdProperty. OnInitDialog then fills the labels by id with SetDlgItemText: name,
 * location, size, creation and modification times, and, for .url files only, the shortcut's
 * address.
 */
#include "FileTreeProperties.h"

#include "platform/profile/PrivateProfile.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

namespace {

void setupProperties(QDialog* dialog)
{
    dialog->setWindowTitle(QStringLiteral("Properties"));
    auto* form = new QFormLayout(dialog);
    // Each row pairs a control id with its caption, so the ids enumerated in the header line up
    // with the labels that OnInitDialog fills.
    const struct
    {
        int id;
        const char* label;
    } rows[] = {{CFileProperties::IDC_NAME, "Name:"},         {CFileProperties::IDC_LOCATION, "Location:"},
                {CFileProperties::IDC_SIZE, "Size:"},         {CFileProperties::IDC_CREATED, "Created:"},
                {CFileProperties::IDC_MODIFIED, "Modified:"}, {CFileProperties::IDC_ADDRESS, "Address:"}};
    for (const auto& row : rows) {
        auto* value = new QLabel(dialog);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setProperty(kControlIdProperty, row.id);
        form->addRow(QString::fromLatin1(row.label), value);
    }
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setDefault(true);
    ok->setProperty(kControlIdProperty, IDOK);
    form->addRow(ok);
}

// Bytes below a folder, links not followed.
qint64 folderSize(const QString& path)
{
    qint64 total = 0;
    // Counts hidden and system files too, and every folder below. The total is the sum of file
    // sizes only.
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

} // namespace

CFileProperties::CFileProperties(const QString& path, QWidget* parent)
    : CDialog(0, &setupProperties, parent), m_path(path)
{
}

BOOL CFileProperties::OnInitDialog()
{
    CDialog::OnInitDialog();
    const QFileInfo info(m_path);
    const QLocale locale;
    SetDlgItemText(IDC_NAME, info.fileName());
    SetDlgItemText(IDC_LOCATION, QDir::toNativeSeparators(info.absolutePath()));
    // A folder's size means walking its whole subtree before the dialog is filled.
    const qint64 size = info.isDir() ? folderSize(m_path) : info.size();
    // For example, 1536 bytes shows the locale's short size followed by "(1,536 bytes)" with the
    // locale's digit grouping.
    SetDlgItemText(IDC_SIZE, QStringLiteral("%1 (%2 bytes)").arg(locale.formattedDataSize(size), locale.toString(size)));
    const QDateTime born = info.birthTime();
    // Left empty when the file system gives no valid creation time.
    SetDlgItemText(IDC_CREATED, born.isValid() ? locale.toString(born, QLocale::LongFormat) : QString());
    SetDlgItemText(IDC_MODIFIED, locale.toString(info.lastModified(), QLocale::LongFormat));
    if (info.fileName().endsWith(QLatin1String(".url"), Qt::CaseInsensitive))
        SetDlgItemText(IDC_ADDRESS, GetPrivateProfileString(QStringLiteral("InternetShortcut"), QStringLiteral("URL"),
                                                            QString(), m_path));
    return TRUE;
}
