/*
 * Shows an alert picture loaded from a file, a checkbox that mirrors g_Settings.DisplayAlerts, and
 * lets a click on the picture act as Continue. OnInitDialog sets the checkbox, the click area and
 * the picture, and paintEvent draws that picture over the base dialog. Mouse moves swap the cursor
 * to a hand over the click area. A left press there runs OnOK, which writes the checkbox back into
 * the settings; a left press anywhere else moves the window.
 */
#include "DlgAlert.h"

#include "platform/os/ReadableFiles.h"

#include "settings/FrameSettings.h"

#include "ui_2013.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace {

constexpr int IDC_ALERTS = 56076;
const QRect kPictureRect(10, 65, 480, 240);

} // namespace

bool CGdiPlusBitmap::Load(const QString& path)
{
    // The size comes from the file's header; a picture too large to decode is refused.
    m_image = orv::os::readImageFile(path, kMaxPixels);
    // m_image is replaced even when decoding fails, so a failed load leaves a null image and
    // paintEvent then draws nothing.
    return !m_image.isNull();
}

CDlgAlert::CDlgAlert(const QString& imagePath, QWidget* parent)
    : CDialog(2013, &SetupDialogTemplate<Ui::Dialog2013>, parent), m_strImagePath(imagePath)
{
    // Without tracking, mouseMoveEvent would only arrive while a button is held, and the hand
    // cursor would not appear on hover.
    setMouseTracking(true);
}

BOOL CDlgAlert::OnInitDialog()
{
    CDialog::OnInitDialog();
    CheckDlgButton(IDC_ALERTS, g_Settings.DisplayAlerts ? BST_CHECKED : BST_UNCHECKED);
    // The clickable area spans x 10 to 490 and y 65 to 305 inclusive, the region where paintEvent
    // draws the picture.
    m_rcClick = QRect(QPoint(10, 65), QPoint(490, 305));
    // The result is ignored: a picture that does not load just leaves the dialog without one.
    m_bitmap.Load(m_strImagePath);
    setMinimumSize(500, 356);
    // The cursor is saved after the base setup so that mouseMoveEvent can restore it when the
    // pointer leaves the picture.
    m_hcurNormal = cursor();
    m_hcurHand = QCursor(Qt::PointingHandCursor);
    return TRUE;
}

void CDlgAlert::OnOK()
{
    // Continue stores the switch; the frame saves it at its close.
    g_Settings.DisplayAlerts = IsDlgButtonChecked(IDC_ALERTS) == BST_CHECKED ? 1 : 0;
    CDialog::OnOK();
}

void CDlgAlert::paintEvent(QPaintEvent* event)
{
    // The base paints first so the picture lands on top of the dialog's own drawing.
    CDialog::paintEvent(event);
    if (m_bitmap.IsNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Any image size is scaled into the fixed 480 by 240 rectangle.
    painter.drawImage(kPictureRect, m_bitmap.Image());
}

void CDlgAlert::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(m_rcClick.contains(event->position().toPoint()) ? m_hcurHand : m_hcurNormal);
    CDialog::mouseMoveEvent(event);
}

void CDlgAlert::mousePressEvent(QMouseEvent* event)
{
    CDialog::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    if (m_rcClick.contains(event->position().toPoint())) {
        // The checkbox is stored and the dialog closes exactly as if Continue were pressed.
        OnOK();
        return;
    }
    // Anywhere else drags the dialog.
    if (QWindow* window = windowHandle())
        window->startSystemMove();
}
