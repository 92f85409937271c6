/*
 * Shows Windows-style message boxes with Qt. MessageBox picks the caption, then runs the question
 * on the user-interface thread, either directly or by blocking a worker thread on a queued call.
 * There askOnUiThread hands the request to the active test responder, or showBox builds a
 * QMessageBox from the type's button, icon and default-button bits and maps the clicked button
 * back to an ID result. Responders form a stack: each new one becomes active and gives way to the
 * previous one when destroyed, and their answers and request log sit behind a mutex.
 */
#include "MessageBox.h"

#include "SafeOwner.h"
#include "StringTable.h"
#include "WinApp.h"

#include "platform/os/UnaskedWindows.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

namespace {

// The string-table entry of the application name.
constexpr UINT kAppNameStringId = 57344;

// The newest live responder; older ones are reached through each responder's m_previous.
CMessageBoxResponder* g_activeResponder = nullptr;

// IDTRYAGAIN and IDCONTINUE have no standard Qt button and map to NoButton, so showBox adds those
// two as custom buttons.
QMessageBox::StandardButton standardButton(int result)
{
    switch (result) {
    case IDOK: return QMessageBox::Ok;
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    default: return QMessageBox::NoButton;
    }
}

// Only the icon bits count: MB_YESNO | MB_ICONQUESTION is 0x24, masked to 0x20, giving Question.
QMessageBox::Icon boxIcon(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

int showBox(QWidget* parent, const QString& text, const QString& caption, UINT type)
{
    QMessageBox box(boxIcon(type), caption, text, QMessageBox::NoButton, AfxGetSafeOwner(parent));
    // A box's text holds names and addresses from pages, servers and files: it shows as it
    // stands, never as markup.
    box.setTextFormat(Qt::PlainText);
    const QList<int> results = MessageBoxButtons(type);
    // Maps each added button back to its ID, because the custom buttons carry no standard-button
    // value.
    QHash<QAbstractButton*, int> resultOf;
    for (int result : results) {
        QAbstractButton* button = nullptr;
        if (result == IDTRYAGAIN)
            button = box.addButton(QObject::tr("&Try Again"), QMessageBox::AcceptRole);
        else if (result == IDCONTINUE)
            button = box.addButton(QObject::tr("&Continue"), QMessageBox::AcceptRole);
        else
            button = box.addButton(standardButton(result));
        resultOf.insert(button, result);
        // For example MB_YESNOCANCEL | MB_DEFBUTTON2 makes No the default, answered by Enter.
        if (result == MessageBoxDefaultResult(type))
            box.setDefaultButton(qobject_cast<QPushButton*>(button));
    }
    // Escape answers Cancel where there is one, OK for a lone OK button, and nothing otherwise.
    if (results.contains(IDCANCEL))
        box.setEscapeButton(box.button(QMessageBox::Cancel));
    else if (results == QList<int>{IDOK})
        box.setEscapeButton(box.button(QMessageBox::Ok));
    // Either flag only keeps the box above other windows; it stays modal to the application.
    if (type & (MB_TOPMOST | MB_SYSTEMMODAL))
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.show();
    BringAboveOwner(&box);
    box.exec();
    // A box closed without a click on a listed button answers Cancel where offered, else the first
    // button: an MB_YESNO box closed this way gives IDYES.
    return resultOf.value(box.clickedButton(), results.contains(IDCANCEL) ? IDCANCEL : results.first());
}

int askOnUiThread(QWidget* parent, const QString& text, const QString& caption, UINT type)
{
    // With a responder installed no window appears; the request records whether the current work
    // was unasked.
    if (CMessageBoxResponder* responder = CMessageBoxResponder::active())
        return responder->respond({text, caption, type, orv::os::isUnaskedNow()});
    return showBox(parent, text, caption, type);
}

} // namespace

QString AfxGetAppName()
{
    // The application object's name wins; otherwise the built-in name, which LoadResString may
    // replace from the string table.
    if (CWinApp* app = AfxGetApp(); app && !app->m_pszAppName.isEmpty())
        return app->m_pszAppName;
    QString name = QStringLiteral("Orvella");
    LoadResString(name, kAppNameStringId);
    return name;
}

QList<int> MessageBoxButtons(UINT type)
{
    // Any type not listed, MB_OK included, shows a single OK.
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {IDOK};
    }
}

int MessageBoxDefaultResult(UINT type)
{
    const QList<int> buttons = MessageBoxButtons(type);
    // Bits 8 to 11 give the index: MB_DEFBUTTON3 (0x200) gives 2, which MB_YESNO lacks, so IDYES
    // is the default.
    const int index = int((type & MB_DEFMASK) >> 8);
    // A default beyond the buttons falls back to the first, as on Windows.
    return index < buttons.size() ? buttons[index] : buttons.first();
}

int MessageBox(QWidget* parent, const QString& text, const QString& caption, UINT type)
{
    // Only a null caption takes the application name; an empty but non-null one shows as empty.
    const QString shownCaption = caption.isNull() ? AfxGetAppName() : caption;
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object, or already on its thread, the question is asked in place.
    if (!app || QThread::currentThread() == app->thread())
        return askOnUiThread(parent, text, shownCaption, type);
    // Written by the lambda on the user-interface thread; the blocking connection keeps this
    // frame, and the references the lambda captures, alive until it has run.
    int result = IDCANCEL;
    QMetaObject::invokeMethod(
        app,
        [&] {
            // A worker's question comes whatever the user is doing.
            const orv::os::UnaskedWork unasked;
            result = askOnUiThread(parent, text, shownCaption, type);
        },
        Qt::BlockingQueuedConnection);
    return result;
}

int AfxMessageBox(const QString& text, UINT type, UINT /*helpId*/)
{
    // The owner is chosen on the user-interface thread when the box is shown.
    return MessageBox(nullptr, text, AfxGetAppName(), type);
}

int AfxMessageBox(UINT idPrompt, UINT type, UINT helpId)
{
    // The default helpId UINT(-1) stands for the prompt's own string id.
    return AfxMessageBox(ResString(idPrompt), type, helpId == UINT(-1) ? idPrompt : helpId);
}

CMessageBoxResponder::CMessageBoxResponder() : m_previous(g_activeResponder)
{
    g_activeResponder = this;
}

CMessageBoxResponder::~CMessageBoxResponder()
{
    // Only the active responder restores its predecessor on destruction.
    if (g_activeResponder == this)
        g_activeResponder = m_previous;
}

CMessageBoxResponder* CMessageBoxResponder::active()
{
    return g_activeResponder;
}

void CMessageBoxResponder::queueAnswer(int result)
{
    QMutexLocker lock(&m_mutex);
    m_answers.push_back(result);
}

void CMessageBoxResponder::setAnswerFunction(std::function<int(const MessageBoxRequest&)> function)
{
    QMutexLocker lock(&m_mutex);
    m_function = std::move(function);
}

QList<MessageBoxRequest> CMessageBoxResponder::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

int CMessageBoxResponder::count() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_requests.size());
}

MessageBoxRequest CMessageBoxResponder::last() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests.isEmpty() ? MessageBoxRequest{} : m_requests.last();
}

void CMessageBoxResponder::clear()
{
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
    m_answers.clear();
}

int CMessageBoxResponder::respond(const MessageBoxRequest& request)
{
    std::function<int(const MessageBoxRequest&)> function;
    {
        QMutexLocker lock(&m_mutex);
        m_requests.append(request);
        // Queued answers go first, oldest first, and each is used once; then the function, then
        // the default button.
        if (!m_answers.empty()) {
            const int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        }
        function = m_function;
    }
    // The function is copied and called outside the lock, so it can call this responder's own
    // methods without blocking on m_mutex.
    return function ? function(request) : MessageBoxDefaultResult(request.type);
}
