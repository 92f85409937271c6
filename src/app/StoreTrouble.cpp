#include "StoreTrouble.h"

#include "platform/framework/MessageBox.h"
#include "platform/os/UnaskedWindows.h"

#include <QEventLoop>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

namespace {

using orv::registry::store::Notice;

constexpr int kRetryMs = 1000;
// A wait longer than this is explained.
constexpr std::chrono::milliseconds kSayWhyAfter{2000};
// Between two tries the thread draws and runs its posted work (and, at the start, the input).
constexpr int kPauseMs = 100;

QString noticeText(const Notice& notice, bool closing)
{
    switch (notice.kind) {
    case Notice::Kind::SetAside:
        return (notice.recovered > 0
                    ? QStringLiteral("The settings store %1 was damaged. It has been kept as %2, and the "
                                     "settings that could still be read were carried into a new store; "
                                     "the others are back to their defaults.")
                    : QStringLiteral("The settings store %1 could not be read. It has been kept as %2, and "
                                     "Orvella starts with default settings."))
            .arg(notice.file, notice.setAside);
    case Notice::Kind::Damaged:
        return QStringLiteral("The settings store %1 is damaged and could not be set aside (%2). The "
                              "settings that can be read are used; those that cannot are left as they are.")
            .arg(notice.file, notice.reason);
    case Notice::Kind::NotWritable:
        return QStringLiteral("The settings store %1 cannot be written (%2). Changes to settings will not "
                              "be kept.")
            .arg(notice.file, notice.reason);
    case Notice::Kind::NotSaved:
        return (closing ? QStringLiteral("The settings store %1 could not be written (%2): the last changes to "
                                         "settings and tabs are lost.")
                        : QStringLiteral("The settings store %1 could not be written (%2). Orvella keeps the "
                                         "changes and saves them as soon as it can; those not saved when it "
                                         "closes are lost."))
            .arg(notice.file, notice.reason);
    }
    return QString();
}

} // namespace

CStoreTrouble::CStoreTrouble()
{
    m_retry.setInterval(kRetryMs);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        // The store's trouble is told whatever the user is doing.
        const orv::os::UnaskedWork unasked;
        orv::registry::store::writePending();
        Tell(false);
    });
    orv::registry::store::setWaitObserver(this);
}

CStoreTrouble::~CStoreTrouble()
{
    orv::registry::store::setWaitObserver(nullptr);
    delete m_pWaitWindow.data();
}

void CStoreTrouble::Start()
{
    {
        const orv::os::UnaskedWork unasked;
        Tell(false);
    }
    m_retry.start();
}

void CStoreTrouble::Finish()
{
    m_retry.stop();
    orv::registry::store::writePendingBeforeExit();
    Tell(true);
}

void CStoreTrouble::Tell(bool closing)
{
    // One box at a time; what comes meanwhile is told at the next tick.
    if (m_bTelling)
        return;
    m_bTelling = true;
    QStringList parts;
    for (const Notice& notice : orv::registry::store::takeNotices())
        parts << noticeText(notice, closing);
    if (!parts.isEmpty())
        AfxMessageBox(parts.join(QStringLiteral("\n\n")), MB_OK | MB_ICONWARNING);
    m_bTelling = false;
}

void CStoreTrouble::waiting(const QString& file, std::chrono::milliseconds waited)
{
    if (waited >= kSayWhyAfter)
        ShowWaitNote(file);
    QEventLoop pause;
    QTimer::singleShot(kPauseMs, &pause, &QEventLoop::quit);
    // At the start the window answers meanwhile: what the user does there waits for no store (a
    // change it makes is kept and written after). At a close or a restart the window is going
    // away, and the input waits for the end.
    pause.exec(m_nAnswering > 0 ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

void CStoreTrouble::ShowWaitNote(const QString& file)
{
    if (m_pWaitWindow)
        return;
    const int seconds = int(std::chrono::duration_cast<std::chrono::seconds>(orv::registry::store::kPatientWait).count());
    QString text =
        QStringLiteral("Orvella is waiting for its settings store %1, which another program is using. ").arg(file);
    text += m_nAnswering > 0
        ? QStringLiteral("You can go on using Orvella meanwhile; its start is complete as soon as the store is free, "
                         "at the latest %1 seconds after the wait began.").arg(seconds)
        : QStringLiteral("Orvella goes on as soon as the store is free, at the latest %1 seconds after the wait "
                         "began; until then it takes no input.").arg(seconds);
    auto* window = new QWidget(nullptr, Qt::Dialog);
    window->setObjectName(QStringLiteral("StoreWait"));
    window->setWindowTitle(AfxGetAppName());
    window->setAttribute(Qt::WA_DeleteOnClose);
    // A note with nothing to press: given the keyboard once the user paused, it would only
    // swallow what they type next.
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    auto* layout = new QVBoxLayout(window);
    auto* label = new QLabel(window);
    // The store's path is the user's: shown as it stands.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    // A top-level layout gives a wrapped label the height of its size hint, which is less than
    // its lines take at the width it gets: the last lines were cut off. It gets its width and
    // the height of its text at that width.
    const int width = label->fontMetrics().averageCharWidth() * 60;
    label->setFixedWidth(width);
    label->setMinimumHeight(label->heightForWidth(width));
    layout->addWidget(label);
    {
        // The note comes by itself: the keyboard stays where the user is typing.
        const orv::os::UnaskedWork unasked;
        window->show();
    }
    m_pWaitWindow = window;
}

void CStoreTrouble::waited()
{
    delete m_pWaitWindow.data();
}
