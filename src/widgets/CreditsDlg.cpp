/*
 * Runs the About box. It shows a resource picture with two labels, closes when its top-left square
 * is clicked, and moves with a left drag anywhere else. The credits button toggles the roll.
 * StartCredits takes a snapshot of the picture under m_rect, hands it to a CCreditsThread and
 * receives composed frames through queued signals, which paintEvent draws over the picture.
 * StopCredits sets the thread's kill event, waits for the thread and deletes it. OK, Cancel, done
 * and the destructor all call StopCredits first, and a roll id lets frames that arrive late from a
 * stopped thread be ignored.
 */
#include "CreditsDlg.h"

#include "Label.h"
#include "ui_35001.h"

#include "platform/os/UnaskedWindows.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QWindow>

namespace {
constexpr int kCreditsButton = 108;
constexpr int kPictureAbout = 35005;
constexpr int kPictureCredits = 35004;
} // namespace

BOOL CGdiPlusBitmapResource::Load(UINT id, const QString& type)
{
    // Cleared first, so a failed load leaves no image rather than the previous picture, which is
    // what lets LoadPicture switch pictures.
    m_pBitmap = QImage();
    // The path is built from the id and the lower-cased type; for example, id 7 with the default
    // type gives :/images/7.png.
    const QImage image(QStringLiteral(":/images/%1.%2").arg(id).arg(type.toLower()));
    if (image.isNull())
        return FALSE;
    m_pBitmap = image;
    return TRUE;
}

CCreditsDlg::CCreditsDlg(QWidget* parent) : CDialog(35001, &SetupDialogTemplate<Ui::Dialog35001>, parent)
{
    setObjectName(QStringLiteral("CreditsDlg"));
    setFixedSize(300, 420);
    m_label1064 = qobject_cast<CLabel*>(GetDlgItem(1064));
    m_label1070 = qobject_cast<CLabel*>(GetDlgItem(1070));
}

CCreditsDlg::~CCreditsDlg()
{
    // StopCredits returns at once when no roll runs, so calling it here after OnOK or done has
    // already stopped the roll does nothing more.
    StopCredits();
}

BOOL CCreditsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LoadPicture(kPictureAbout);
    // qobject_cast yields null when the control is missing or of another class, so each label is
    // checked before use.
    for (CLabel* label : {m_label1064, m_label1070}) {
        if (label) {
            label->SetBkColor(Qt::white);
            label->SetTextColor(Qt::black);
        }
    }
    return TRUE;
}

void CCreditsDlg::LoadPicture(UINT id)
{
    // A missing picture leaves the dialog without one; the rest still works.
    m_picture.Load(id);
    update();
}

void CCreditsDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_picture.IsNull())
        painter.drawImage(QRect(0, 0, 300, 380), m_picture.Bitmap());
    if (m_bRollOn && !m_frame.isNull())
        painter.drawImage(m_rect.left, m_rect.top, m_frame);
}

void CCreditsDlg::mousePressEvent(QMouseEvent* event)
{
    CDialog::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    // The square from 10 to 100 on both axes, ends included, acts as a close control: a press
    // there ends the dialog through OnOK, which also stops any roll.
    if (point.x() >= 10 && point.x() <= 100 && point.y() >= 10 && point.y() <= 100) {
        OnOK();
        return;
    }
    // Dragging anywhere else moves the dialog.
    if (QWindow* window = windowHandle())
        window->startSystemMove();
}

BOOL CCreditsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The low word of wParam holds the control id and the high word the notification, so only a
    // click on the credits button is handled here.
    if (LOWORD(wParam) == kCreditsButton && HIWORD(wParam) == BN_CLICKED) {
        OnCredits();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CCreditsDlg::OnCredits()
{
    m_bRollOn = !m_bRollOn;
    auto* button = qobject_cast<QPushButton*>(GetDlgItem(kCreditsButton));
    if (m_bRollOn) {
        for (CLabel* label : {m_label1064, m_label1070})
            if (label)
                label->hide();
        LoadPicture(kPictureCredits);
        if (button) {
            button->setText(QStringLiteral("< &About Orvella"));
            // The button grows by 50 pixels for the longer caption, and the other branch takes the
            // same 50 back, so its width returns to the start after each pair of toggles.
            button->resize(button->width() + 50, button->height());
        }
        StartCredits();
    } else {
        StopCredits();
        for (CLabel* label : {m_label1064, m_label1070})
            if (label)
                label->show();
        LoadPicture(kPictureAbout);
        if (button) {
            button->setText(QStringLiteral("&Credits"));
            button->resize(button->width() - 50, button->height());
        }
    }
    for (int id : {kCreditsButton, int(IDOK)})
        if (QWidget* control = GetDlgItem(id))
            control->repaint();
}

void CCreditsDlg::StartCredits()
{
    repaint();
    // The thread composes over the picture as it lies under the roll rectangle.
    QImage picture(300, 380, QImage::Format_RGB32);
    // The image is filled with the window colour first, so any area the picture leaves uncovered
    // matches the dialog.
    picture.fill(palette().color(QPalette::Window));
    if (!m_picture.IsNull()) {
        QPainter painter(&picture);
        painter.drawImage(QRect(0, 0, 300, 380), m_picture.Bitmap());
    }
    const QRect roll = m_rect.toQRect();
    auto* thread = new CCreditsThread(this, picture.copy(roll), m_rect.left, m_rect.top, m_rect.right, m_rect.bottom);
    // Each roll gets a new id, and StopCredits raises it too, so frames still queued from an
    // earlier thread fail the comparison below.
    const int rollId = ++m_nRollId;
    m_nFramesShown = 0;
    connect(thread, &CCreditsThread::frameReady, this, [this, rollId](const QImage& frame, int) {
        // A frame that arrives after its roll stopped is dropped.
        if (rollId != m_nRollId || !m_pCreditsThread)
            return;
        m_frame = frame;
        ++m_nFramesShown;
        repaint(m_rect.toQRect());
    }, Qt::QueuedConnection);
    connect(thread, &CCreditsThread::bitmapMissing, this, [this](const QString& message) {
        // The roll's thread finds it when it gets there, whatever the user is doing by then.
        const orv::os::UnaskedWork unasked;
        MessageBox(message);
    }, Qt::QueuedConnection);
    m_pCreditsThread = thread;
    // Its own priority is lowered from within (an idle-class thread can starve).
    thread->start();
}

void CCreditsDlg::StopCredits()
{
    if (!m_pCreditsThread)
        return;
    ++m_nRollId;
    // The kill event must be set before wait(). The thread loops until the event is set, and a
    // pending Pause ends at once, so wait() returns after at most the current step.
    m_pCreditsThread->m_hEventKill.Set();
    m_pCreditsThread->wait();
    delete m_pCreditsThread;
    m_pCreditsThread = nullptr;
    // Dropping the frame keeps paintEvent from drawing a stale roll image after the stop.
    m_frame = QImage();
    update();
}

void CCreditsDlg::OnOK()
{
    StopCredits();
    CDialog::OnOK();
}

void CCreditsDlg::OnCancel()
{
    StopCredits();
    CDialog::OnCancel();
}

void CCreditsDlg::done(int result)
{
    // The roll ends before the window goes.
    StopCredits();
    CDialog::done(result);
}
