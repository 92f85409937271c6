#pragma once

// Dialogs bound to their templates. A template is a Qt Designer file, one per template id,
// resources/dialogs/<id>.ui, compiled by uic; each control carries its id in the dynamic
// property "controlId", so GetDlgItem(id) finds it. A dialog class includes the generated
// header and passes the setup:
//
//   #include "ui_49148.h"
//   CDlgDM::CDlgDM() : CDialog(49148, &SetupDialogTemplate<Ui::Dialog49148>) {}
//
// Buttons with an id send WM_COMMAND (BN_CLICKED) to the dialog; ids 1 (IDOK) and 2
// (IDCANCEL) end it through OnOK and OnCancel. Edits send EN_CHANGE, combo boxes CBN_SELCHANGE.

#include "MessageBox.h"
#include "Wnd.h"

#include <QDialog>

#include <climits>
#include <functional>

using DialogTemplateSetup = void (*)(QDialog*);

template <class Ui>
void SetupDialogTemplate(QDialog* dialog)
{
    Ui ui;
    ui.setupUi(dialog);
}

inline constexpr UINT EN_CHANGE = 0x0300;
inline constexpr UINT CBN_SELCHANGE = 1;

class CDialog : public QDialog, public CWnd
{
public:
    explicit CDialog(UINT nIDTemplate, QWidget* parent = nullptr);
    CDialog(UINT nIDTemplate, DialogTemplateSetup setup, QWidget* parent = nullptr);
    ~CDialog() override;

    UINT GetTemplateId() const { return m_nIDTemplate; }

    // Runs the dialog modally; the answer is what EndDialog was given (IDOK, IDCANCEL...).
    // While a CDialogResponder exists, it answers in place of the user.
    virtual INT_PTR DoModal();
    // A modeless dialog: initialised, not shown until ShowWindow.
    virtual BOOL Create(QWidget* parent = nullptr);
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int nResult);
    bool IsRunningModal() const { return m_bModal; }

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    void accept() override;
    void reject() override;
    // A dialog that keeps its size opens without minimise and maximise buttons it did not ask for.
    void setVisible(bool visible) override;

protected:
    // A dialog's frame keeps the size it opened with, so the window manager offers no resizing
    // (and draws no resize handle), unless the dialog changes its size itself or lays out a list
    // or tree that grows with it.
    void showEvent(QShowEvent* event) override;

private:
    void WireControls();
    void Initialize();
    // Whether the dialog lays out a list or tree that grows with its window.
    bool GrowsWithWindow() const;

    UINT m_nIDTemplate;
    int m_nModalResult = -1;
    bool m_bInitialized = false;
    bool m_bModal = false;
};

// Installed by tests: modal dialogs are answered by the newest responder. It sees the dialog
// running (initialised and shown) and may set its controls or press its buttons; when the
// dialog is still running after the answer function returns, IDOK presses OK, IDCANCEL
// Cancel, kEndsByItself leaves it running, and any other value ends the dialog with that value.
// Without a function or queued answer the dialog is cancelled.
class CDialogResponder
{
public:
    // The dialog ends by itself (a transfer's window once its transfer is over). An answer
    // function that waited for that instead would hold up any dialog the running one opens
    // meanwhile (a login question) whose answer came before it: that one runs below it.
    static constexpr int kEndsByItself = INT_MIN;

    CDialogResponder();
    ~CDialogResponder();
    CDialogResponder(const CDialogResponder&) = delete;
    CDialogResponder& operator=(const CDialogResponder&) = delete;

    void queueAnswer(int result);
    void setAnswerFunction(std::function<int(CDialog&)> function);
    // Template ids of the dialogs answered, in order.
    QList<UINT> templates() const { return m_templates; }

    static CDialogResponder* active();
    int respond(CDialog& dialog);

private:
    QList<UINT> m_templates;
    QList<int> m_answers;
    std::function<int(CDialog&)> m_function;
    CDialogResponder* m_previous;
};
