#pragma once

// Message boxes with the standard buttons and results. Every box goes through one function,
// so a test can install a responder that answers instead of a person.

#include "platform/Win32Types.h"

#include <QList>
#include <QMutex>
#include <QString>

#include <deque>
#include <functional>

class QWidget;

// Buttons (low nibble of the type).
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_CANCELTRYCONTINUE = 0x6;
inline constexpr UINT MB_TYPEMASK = 0xF;
// Icons.
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x40;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_ICONMASK = 0xF0;
// Default button.
inline constexpr UINT MB_DEFBUTTON1 = 0x000;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;
inline constexpr UINT MB_DEFMASK = 0xF00;
// Modality and placement: kept for callers, a box is always modal to the application here.
inline constexpr UINT MB_APPLMODAL = 0x0000;
inline constexpr UINT MB_SYSTEMMODAL = 0x1000;
inline constexpr UINT MB_TASKMODAL = 0x2000;
inline constexpr UINT MB_HELP = 0x4000;
inline constexpr UINT MB_SETFOREGROUND = 0x10000;
inline constexpr UINT MB_TOPMOST = 0x40000;

// Results.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDTRYAGAIN = 10;
inline constexpr int IDCONTINUE = 11;

// The application name: the caption of the framework's message boxes ("Orvella").
QString AfxGetAppName();

// A box with an owner window (may be null), text, caption and type; returns the ID* of the
// button pressed. A null caption means the application name. Callable from any thread: a
// worker thread waits while the user-interface thread asks.
int MessageBox(QWidget* parent, const QString& text, const QString& caption = QString(), UINT type = MB_OK);

// The framework's box: owner the main window, caption the application name.
int AfxMessageBox(const QString& text, UINT type = MB_OK, UINT helpId = 0);
// The same with the text of a string-table entry (empty when the table has none).
int AfxMessageBox(UINT idPrompt, UINT type = MB_OK, UINT helpId = UINT(-1));

// The buttons a type shows, as their results, in order; and the result of the default button.
QList<int> MessageBoxButtons(UINT type);
int MessageBoxDefaultResult(UINT type);

struct MessageBoxRequest
{
    QString text;
    QString caption;
    UINT type = MB_OK;
    // Asked by work the user did not ask for then (a timer, a thread, a page): shown, the box
    // would take no key typed for another window at first (platform/os/UnaskedWindows.h).
    bool unasked = false;
};

// Installed by tests: while one exists, message boxes are not shown; the newest responder
// records each request and answers it from its queue, else from its function, else with the
// box's default button (what pressing Enter would give).
class CMessageBoxResponder
{
public:
    CMessageBoxResponder();
    ~CMessageBoxResponder();
    CMessageBoxResponder(const CMessageBoxResponder&) = delete;
    CMessageBoxResponder& operator=(const CMessageBoxResponder&) = delete;

    void queueAnswer(int result);
    void setAnswerFunction(std::function<int(const MessageBoxRequest&)> function);

    QList<MessageBoxRequest> requests() const;
    int count() const;
    MessageBoxRequest last() const; // empty request when none was asked
    void clear();

    // The responder that answers now, or null when boxes are shown to the user.
    static CMessageBoxResponder* active();
    int respond(const MessageBoxRequest& request);

private:
    mutable QMutex m_mutex;
    QList<MessageBoxRequest> m_requests;
    std::deque<int> m_answers;
    std::function<int(const MessageBoxRequest&)> m_function;
    CMessageBoxResponder* m_previous;
};
