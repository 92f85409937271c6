#include "Dialog.h"

#include "SafeOwner.h"

#include "platform/os/WatchedObjects.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {
CDialogResponder* g_dialogResponder = nullptr;

// While a modal dialog runs, a window it blocks that the window manager activates (the user
// clicked it) hands the activation on to the dialog, so the keyboard is never left in a window
// that takes no input.
class ModalActivation : public QObject
{
public:
    explicit ModalActivation(QDialog* dialog) : m_dialog(dialog) { qApp->installEventFilter(this); }
    ~ModalActivation() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        QWidget* window = event->type() == QEvent::WindowActivate ? orv::os::WatchedWidget(watched) : nullptr;
        if (!window || !window->isWindow() || !m_dialog || window == m_dialog || QApplication::activeModalWidget() != m_dialog
            || !blocks(window))
            return false;
        QTimer::singleShot(0, m_dialog, [dialog = m_dialog] {
            if (dialog && dialog->isVisible())
                BringAboveOwner(dialog);
        });
        return false;
    }

private:
    // An application-modal dialog blocks every window; a window-modal one its owners.
    bool blocks(const QWidget* window) const
    {
        if (m_dialog->windowModality() == Qt::ApplicationModal)
            return true;
        for (const QWidget* w = m_dialog->parentWidget(); w; w = w->parentWidget()) {
            if (w->window() == window)
                return true;
        }
        return false;
    }

    QPointer<QDialog> m_dialog;
};
} // namespace

CDialog::CDialog(UINT nIDTemplate, QWidget* parent) : CDialog(nIDTemplate, nullptr, parent)
{
}

CDialog::CDialog(UINT nIDTemplate, DialogTemplateSetup setup, QWidget* parent)
    : QDialog(parent), CWnd(this), m_nIDTemplate(nIDTemplate)
{
    if (setup)
        setup(this);
    WireControls();
}

CDialog::~CDialog() = default;

void CDialog::WireControls()
{
    const QList<QWidget*> controls = findChildren<QWidget*>();
    // Without a default button of its template, Enter is the dialog's OK, as in every dialog.
    const QList<QPushButton*> buttons = findChildren<QPushButton*>();
    if (std::none_of(buttons.begin(), buttons.end(), [](const QPushButton* b) { return b->isDefault(); })) {
        for (QPushButton* button : buttons) {
            if (button->property(kControlIdProperty).toUInt() == IDOK)
                button->setDefault(true);
        }
    }
    for (QWidget* control : controls) {
        const QVariant idValue = control->property(kControlIdProperty);
        if (!idValue.isValid())
            continue;
        const WORD id = WORD(idValue.toUInt());
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            connect(button, &QAbstractButton::clicked, this, [this, id, button] {
                SendMessage(WM_COMMAND, MAKEWPARAM(id, WORD(BN_CLICKED)), LPARAM(button));
            });
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            connect(edit, &QLineEdit::textChanged, this, [this, id, edit] {
                SendMessage(WM_COMMAND, MAKEWPARAM(id, WORD(EN_CHANGE)), LPARAM(edit));
            });
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            connect(combo, &QComboBox::activated, this, [this, id, combo] {
                SendMessage(WM_COMMAND, MAKEWPARAM(id, WORD(CBN_SELCHANGE)), LPARAM(combo));
            });
        }
    }
}

void CDialog::Initialize()
{
    if (m_bInitialized)
        return;
    m_bInitialized = true;
    OnInitDialog();
}

BOOL CDialog::OnInitDialog()
{
    return TRUE;
}

INT_PTR CDialog::DoModal()
{
    Initialize();
    m_nModalResult = -1;
    m_bModal = true;
    if (CDialogResponder* responder = CDialogResponder::active()) {
        QPointer<CDialog> self(this);
        QTimer::singleShot(0, this, [self, responder] {
            if (!self || !self->m_bModal)
                return;
            const int answer = responder->respond(*self);
            if (!self || !self->m_bModal || answer == CDialogResponder::kEndsByItself)
                return;
            if (answer == IDOK)
                self->OnOK();
            else if (answer == IDCANCEL)
                self->OnCancel();
            else
                self->EndDialog(answer);
        });
    }
    // A dialog whose owner is missing or not on screen is owned by the window the user works
    // in, so it opens above that window and stays there; it goes back to its own parent after.
    QPointer<QWidget> ownParent = parentWidget();
    QWidget* owner = AfxGetSafeOwner(ownParent);
    const bool borrowed = owner && owner != this && owner != (ownParent ? ownParent->window() : nullptr);
    if (borrowed)
        setParent(owner, windowFlags());
    // Modality only takes hold on a hidden window, so it is set before the show: the owner
    // (and its other windows) take no input while the dialog runs, as on Windows.
    const Qt::WindowModality modality = windowModality();
    if (modality == Qt::NonModal)
        setWindowModality(owner && owner != this ? Qt::WindowModal : Qt::ApplicationModal);
    show();
    BringAboveOwner(this);
    {
        const ModalActivation keepKeyboard(this);
        exec();
    }
    if (borrowed)
        setParent(ownParent, windowFlags());
    if (!isVisible())
        setWindowModality(modality);
    m_bModal = false;
    return m_nModalResult;
}

BOOL CDialog::Create(QWidget* parent)
{
    if (parent)
        setParent(parent, windowFlags());
    Initialize();
    return TRUE;
}

void CDialog::OnOK()
{
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    m_bModal = false;
    QDialog::done(nResult);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (nCode != CN_COMMAND || (nID != UINT(IDOK) && nID != UINT(IDCANCEL)))
        return FALSE;
    if (!pHandlerInfo) {
        if (nID == UINT(IDOK))
            OnOK();
        else
            OnCancel();
    }
    return TRUE;
}

bool CDialog::GrowsWithWindow() const
{
    if (minimumSize() == maximumSize() || !layout())
        return false;
    const QList<QAbstractItemView*> views = findChildren<QAbstractItemView*>();
    for (const QAbstractItemView* view : views) {
        if (view->isVisibleTo(this))
            return true;
    }
    return false;
}

void CDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!isWindow() || minimumSize() == maximumSize())
        return;
    // A laid-out list or tree grows with its window: such a dialog keeps a sizing frame.
    if (GrowsWithWindow())
        return;
    setFixedSize(size());
}

void CDialog::setVisible(bool visible)
{
    // Set while hidden: the window manager reads the buttons a window offers when it maps it.
    if (visible && isWindow() && !isVisible() && !GrowsWithWindow()) {
        const Qt::WindowFlags flags = windowFlags();
        // Only the buttons asked for: a dialog that asked for minimise keeps it.
        const Qt::WindowFlags fixed = flags | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                    | Qt::WindowCloseButtonHint;
        if (fixed != flags && !(flags & Qt::FramelessWindowHint))
            setWindowFlags(fixed);
    }
    QDialog::setVisible(visible);
}

void CDialog::accept()
{
    OnOK();
}

void CDialog::reject()
{
    OnCancel();
}

CDialogResponder::CDialogResponder() : m_previous(g_dialogResponder)
{
    g_dialogResponder = this;
}

CDialogResponder::~CDialogResponder()
{
    if (g_dialogResponder == this)
        g_dialogResponder = m_previous;
}

CDialogResponder* CDialogResponder::active()
{
    return g_dialogResponder;
}

void CDialogResponder::queueAnswer(int result)
{
    m_answers.append(result);
}

void CDialogResponder::setAnswerFunction(std::function<int(CDialog&)> function)
{
    m_function = std::move(function);
}

int CDialogResponder::respond(CDialog& dialog)
{
    m_templates.append(dialog.GetTemplateId());
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    return m_function ? m_function(dialog) : IDCANCEL;
}
