#include "DlgOpenSave.h"

#include "DownloadLists.h"
#include "widgets/Label.h"
#include "platform/toolkit/LiteralText.h"

#include "ui_57034.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

namespace {

constexpr int IDC_OPEN = 1;
constexpr int IDC_SAVE = 3;
constexpr int IDC_QUESTION = 1064;
constexpr int IDC_NAME = 1067;
constexpr int IDC_FROM = 57066;
constexpr int IDC_SIZE = 57067;
constexpr int IDC_ICON = 57065;
constexpr int kIconSize = 32;
constexpr int kFallbackTextWidth = 400;

} // namespace

CDlgOpenSave::CDlgOpenSave(const QString& url, const QString& name, const QString& size, QWidget* parent)
    : CDialog(IDD, &SetupDialogTemplate<Ui::Dialog57034>, parent)
    , m_strUrl(url)
    , m_strName(name)
    , m_strSize(size)
{
    QStyle* style = QApplication::style();
    if (auto* icon = qobject_cast<QLabel*>(GetDlgItem(IDC_ICON)))
        icon->setPixmap(QIcon::fromTheme(QStringLiteral("folder-download"),
                                         style->standardIcon(QStyle::SP_DialogSaveButton))
                            .pixmap(kIconSize, kIconSize));
    if (auto* warning = findChild<QLabel*>(QStringLiteral("warningIcon")))
        warning->setPixmap(style->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(kIconSize, kIconSize));
    MapCommand(IDC_SAVE, [this] { OnSave(); });
}

QString CDlgOpenSave::NameFromAddressTail(const QString& url)
{
    // The name the file will be saved under, so that the question and the file agree.
    if (!url.contains(u'/') && !url.contains(u'\\'))
        return QString();
    return SafeDownloadName(NameFromUrl(url));
}

BOOL CDlgOpenSave::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* question = dynamic_cast<CLabel*>(GetDlgItem(IDC_QUESTION)))
        question->SetFontBold();
    if (m_strName.isEmpty())
        m_strName = NameFromAddressTail(m_strUrl);
    ShowElided(IDC_NAME, m_strName);
    // Only a program's name asks to be run; its case matters, as it did to the system.
    if (m_strName.endsWith(QLatin1String(".exe"))) {
        SetDlgItemText(IDC_OPEN, QStringLiteral("&Run"));
        m_bExe = true;
    }
    ShowElided(IDC_FROM, QUrl(m_strUrl).host());
    SetDlgItemText(IDC_SIZE, m_strSize.isEmpty() ? QStringLiteral("Unknown") : m_strSize);
    return TRUE;
}

// A server's name can be hundreds of characters long: the line is shortened in its middle so
// the question and its buttons stay within the screen; the whole text is its tooltip.
void CDlgOpenSave::ShowElided(int id, const QString& text)
{
    auto* label = qobject_cast<QLabel*>(GetDlgItem(id));
    if (!label) {
        SetDlgItemText(id, text);
        return;
    }
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().width() / 2 : kFallbackTextWidth;
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideMiddle, room);
    label->setText(shown);
    label->setToolTip(shown == text ? QString() : orv::toolkit::literalTip(text));
}

void CDlgOpenSave::OnSave()
{
    m_bSave = true;
    EndDialog(IDOK);
}
