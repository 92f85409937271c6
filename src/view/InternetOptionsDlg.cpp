/*
 * Shows a small Internet Options dialog with a home-page field, Use Current and Use Blank buttons,
 * and a button that clears the engine's cache and cookies. setupInternetOptions builds the widgets
 * and tags each with a numeric id in kControlIdProperty, and MapCommand and the dialog-item calls
 * find them by that id. OK writes the home page back only when it changed, and keeps the dialog
 * open if saving fails.
 */
#include "InternetOptionsDlg.h"

#include "settings/BrowserSettingsHelpers.h"
#include "platform/framework/MessageBox.h"
#include "platform/registry/Registry.h"
#include "platform/webcontrol/WebProfile.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* makeButton(QWidget* parent, const char* text, int id)
{
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    // The id property ties the button to the command that the constructor maps under the same id.
    button->setProperty(kControlIdProperty, id);
    // With auto-default off, Enter in the address field triggers OK, the only default button,
    // rather than the button that had focus last.
    button->setAutoDefault(false);
    return button;
}

void setupInternetOptions(QDialog* dialog)
{
    dialog->setWindowTitle(QStringLiteral("Internet Options"));
    auto* layout = new QVBoxLayout(dialog);

    auto* home = new QGroupBox(QStringLiteral("Home page"), dialog);
    auto* homeGrid = new QGridLayout(home);
    auto* address = new QLineEdit(home);
    address->setProperty(kControlIdProperty, int(CInternetOptionsDlg::IDC_HOME_PAGE));
    address->setMinimumWidth(360);
    auto* label = new QLabel(QStringLiteral("&Address:"), home);
    label->setBuddy(address);
    homeGrid->addWidget(label, 0, 0);
    homeGrid->addWidget(address, 0, 1, 1, 3);
    homeGrid->addWidget(makeButton(home, "Use &Current", CInternetOptionsDlg::IDC_USE_CURRENT), 1, 2);
    homeGrid->addWidget(makeButton(home, "Use &Blank", CInternetOptionsDlg::IDC_USE_BLANK), 1, 3);
    layout->addWidget(home);

    auto* history = new QGroupBox(QStringLiteral("Browsing history"), dialog);
    auto* historyLayout = new QVBoxLayout(history);
    auto* text = new QLabel(QStringLiteral("Temporary files and cookies the pages stored on this computer."), history);
    text->setWordWrap(true);
    historyLayout->addWidget(text);
    auto* remove = makeButton(history, "&Delete...", CInternetOptionsDlg::IDC_DELETE_HISTORY);
    historyLayout->addWidget(remove, 0, Qt::AlignRight);
    layout->addWidget(history);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* ok = makeButton(dialog, "OK", IDOK);
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(makeButton(dialog, "Cancel", IDCANCEL));
    layout->addLayout(buttons);
}

} // namespace

CInternetOptionsDlg::CInternetOptionsDlg(const QString& currentPage, QWidget* parent)
    : CDialog(0, &setupInternetOptions, parent), m_strCurrentPage(currentPage)
{
    // Use Current copies the page given at construction; OnInitDialog disables this button when
    // that page is empty.
    MapCommand(IDC_USE_CURRENT, [this] { SetDlgItemText(IDC_HOME_PAGE, m_strCurrentPage); });
    MapCommand(IDC_USE_BLANK, [this] { SetDlgItemText(IDC_HOME_PAGE, QStringLiteral("about:blank")); });
    MapCommand(IDC_DELETE_HISTORY, [this] { OnDeleteHistory(); });
}

BOOL CInternetOptionsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The field starts with the stored start page, not with the page currently shown.
    SetDlgItemText(IDC_HOME_PAGE, GetIEStartPage());
    if (QWidget* current = GetDlgItem(IDC_USE_CURRENT))
        current->setEnabled(!m_strCurrentPage.isEmpty());
    return TRUE;
}

void CInternetOptionsDlg::OnOK()
{
    const QString typed = GetDlgItemText(IDC_HOME_PAGE).trimmed();
    // The comparison uses the trimmed text, so " about:blank " against a stored "about:blank"
    // writes nothing.
    if (typed != GetIEStartPage()) {
        // The system browser's key, which its own options dialog always finds.
        HKEY key = nullptr;
        // This step only makes the key exist: the handle is closed at once and a failure is
        // ignored, while SetIEStartPage writes the value itself.
        if (RegCreateKeyEx(HKEY_CURRENT_USER, QStringLiteral("Software\\Microsoft\\Internet Explorer\\Main"), 0, QString(),
                           REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key, nullptr)
            == ERROR_SUCCESS)
            RegCloseKey(key);
        if (!SetIEStartPage(typed)) {
            AfxMessageBox(QStringLiteral("The home page could not be saved."), MB_OK | MB_ICONERROR);
            // Returning without CDialog::OnOK keeps the dialog open with the typed text, so the
            // user can try again or cancel.
            return;
        }
    }
    CDialog::OnOK();
}

void CInternetOptionsDlg::OnDeleteHistory()
{
    if (AfxMessageBox(QStringLiteral("Delete the temporary files and cookies the pages stored on this computer?"),
                      MB_YESNO | MB_ICONQUESTION)
        != IDYES)
        return;
    orv::webcontrol::WebProfile& profile = orv::webcontrol::WebProfile::instance();
    // This runs only after a Yes; answering No leaves the cache and cookies untouched.
    profile.clearHttpCache();
    profile.deleteAllCookies();
}
