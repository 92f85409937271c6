#include "EngineDownloadWindow.h"

#include "platform/os/Launcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTextDocument>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <QWebEngineDownloadRequest>

#include <algorithm>

namespace orv::webcontrol {

namespace {
constexpr int kFallbackTextWidth = 600;

// A file's name or folder in a tooltip shows as it stands, never as markup (the toolkit's
// literalTip, which this layer does not see).
QString literalTip(const QString& text)
{
    return Qt::mightBeRichText(text)
               ? QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>")
               : text;
}

// The engine writes a download under its name with this suffix until it is complete.
const QString kPartialSuffix = QStringLiteral(".download");

// Interruptions the engine retries by itself (from where it stopped or from the beginning):
// what it wrote so far may still be needed. Any other it leaves for a resume this window never
// offers.
bool engineRetries(int reason)
{
    using R = QWebEngineDownloadRequest;
    constexpr int kServerContentLengthMismatch = 38;
    constexpr int kServerNoRange = 31;
    switch (reason) {
    case R::FileTransientError:
    case R::FileTooShort:
    case R::FileHashMismatch:
    case R::NetworkTimeout:
    case kServerNoRange:
    case kServerContentLengthMismatch:
        return true;
    default:
        return false;
    }
}
} // namespace

EngineDownloadWindow::EngineDownloadWindow(QWebEngineDownloadRequest* download, QWidget* owner,
                                           DownloadFigureTexts texts)
    : QDialog(nullptr), m_download(download), m_owner(owner ? owner->window() : nullptr),
      m_name(download->downloadFileName()), m_texts(std::move(texts))
{
    m_clock.start();
    m_lastReceived = download->receivedBytes();
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    // Without a window of its own to stand above, the window system puts it behind the browser
    // at the next click there. The download outlives the browser's window at the close.
    if (m_owner && m_owner->windowHandle()) {
        create();
        windowHandle()->setTransientParent(m_owner->windowHandle());
    }
    auto* layout = new QVBoxLayout(this);
    m_from = new QLabel(this);
    m_from->setTextFormat(Qt::PlainText);
    setElided(m_from, tr("%1 from %2").arg(m_name, download->url().host()));
    layout->addWidget(m_from);
    m_status = new QLabel(this);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    m_rate = new QLabel(this);
    m_rate->setTextFormat(Qt::PlainText);
    m_rate->hide();
    layout->addWidget(m_rate);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    layout->addWidget(m_bar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_openFolder = new QPushButton(tr("Open &Folder"), this);
    m_openFolder->hide();
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_close = new QPushButton(tr("Close"), this);
    m_close->hide();
    buttons->addWidget(m_openFolder);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_download)
            m_download->cancel();
    });
    connect(m_close, &QPushButton::clicked, this, &QDialog::close);
    connect(m_openFolder, &QPushButton::clicked, this, &EngineDownloadWindow::openFolder);
    follow(download);
}

// A long name or path is cut in its middle, so that the window and its buttons stay within the
// screen; the whole text is the label's tooltip.
QString EngineDownloadWindow::fitted(const QString& text) const
{
    const QScreen* screen = m_owner ? m_owner->screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().width() / 2 : kFallbackTextWidth;
    return fontMetrics().elidedText(text, Qt::ElideMiddle, room);
}

void EngineDownloadWindow::setElided(QLabel* label, const QString& text)
{
    const QString shown = fitted(text);
    label->setText(shown);
    label->setToolTip(shown == text ? QString() : literalTip(text));
}

void EngineDownloadWindow::openFolder()
{
    if (m_folder.isEmpty())
        return;
    const QString folder = m_folder;
    QPointer<EngineDownloadWindow> self(this);
    orv::os::openDocumentReporting(QUrl::fromLocalFile(folder), [self, folder](bool opened) {
        if (!opened && self) {
            const QString where = QDir::toNativeSeparators(folder);
            self->m_status->setText(tr("No program on this desktop opens folders.") + u'\n'
                                    + self->fitted(tr("The file is in %1").arg(where)));
            self->m_status->setToolTip(literalTip(where));
            self->growToFit();
        }
    });
}

QString EngineDownloadWindow::targetPath() const
{
    return m_download ? QDir(m_download->downloadDirectory()).filePath(m_download->downloadFileName()) : QString();
}

bool EngineDownloadWindow::holdsPath(const QString& path) const
{
    if (!m_download || m_partialDiscarded)
        return false;
    switch (m_download->state()) {
    case QWebEngineDownloadRequest::DownloadCompleted:
    case QWebEngineDownloadRequest::DownloadCancelled:
        return false;
    default:
        break;
    }
    const QString target = QDir::cleanPath(targetPath());
    const QString asked = QDir::cleanPath(path);
    return asked == target || asked == target + kPartialSuffix;
}

// The engine keeps what it wrote of a download it does not retry by itself, for a resume that
// never comes: it goes, so that a failed download leaves no half file (nor a full disk full). The
// name was free when the download began (the profile sees to it), so the file is the engine's.
void EngineDownloadWindow::discardPartialFile()
{
    if (!m_download || m_partialDiscarded || m_download->state() != QWebEngineDownloadRequest::DownloadInterrupted)
        return;
    m_partialDiscarded = true;
    QFile::remove(targetPath() + kPartialSuffix);
}

qint64 EngineDownloadWindow::writtenBytes() const
{
    if (!m_download || m_partialDiscarded)
        return 0;
    const QFileInfo partial(targetPath() + kPartialSuffix);
    return partial.exists() ? std::min(partial.size(), m_download->receivedBytes()) : 0;
}

void EngineDownloadWindow::abandon()
{
    if (!m_download)
        return;
    if (m_download->state() == QWebEngineDownloadRequest::DownloadInterrupted)
        discardPartialFile();
    else if (!m_download->isFinished())
        m_download->cancel(); // the engine removes what it wrote of a download in progress
}

// The window grows to show its texts whole, within the screen: wider up to a line's room, then
// as tall as the wrapped text needs. It never shrinks what the user made larger.
void EngineDownloadWindow::growToFit()
{
    if (!layout() || !isVisible())
        return;
    layout()->activate();
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 2 * kFallbackTextWidth, kFallbackTextWidth);
    const QSize frameExtra = frameGeometry().size() - size();
    const int lineRoom = room.width() / 2;
    int width = this->width();
    for (const QLabel* label : {m_from, m_status}) {
        const int flags = label->wordWrap() ? Qt::TextWordWrap : 0;
        const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, lineRoom, QWIDGETSIZE_MAX), flags, label->text());
        width = std::max(width, this->width() - label->contentsRect().width() + needed.width());
    }
    width = std::min(width, room.width() - frameExtra.width());
    int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : layout()->totalSizeHint().height();
    height = std::min(std::max(height, this->height()), room.height() - frameExtra.height());
    if (width == this->width() && height == this->height())
        return;
    resize(width, height);
    // Wholly on the screen where it grew over the edge.
    QRect shown(frameGeometry().topLeft(), QSize(width, height) + frameExtra);
    if (!room.contains(shown)) {
        shown.moveRight(std::min(shown.right(), room.right()));
        shown.moveBottom(std::min(shown.bottom(), room.bottom()));
        shown.moveLeft(std::max(shown.left(), room.left()));
        shown.moveTop(std::max(shown.top(), room.top()));
        move(shown.topLeft());
    }
}

void EngineDownloadWindow::follow(QWebEngineDownloadRequest* download)
{
    if (m_download && m_download != download)
        disconnect(m_download, nullptr, this, nullptr);
    m_download = download;
    connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, this,
            &EngineDownloadWindow::updateProgress);
    connect(download, &QWebEngineDownloadRequest::totalBytesChanged, this,
            &EngineDownloadWindow::updateProgress);
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this,
            &EngineDownloadWindow::finish);
    // An interruption the engine gives up on is not "finished" to it; for the user it is.
    connect(download, &QWebEngineDownloadRequest::stateChanged, this,
            [this](QWebEngineDownloadRequest::DownloadState state) {
                if (state == QWebEngineDownloadRequest::DownloadInterrupted)
                    finish();
            });
    updateProgress();
    if (ended())
        finish();
}

bool EngineDownloadWindow::ended() const
{
    return m_download
        && (m_download->isFinished() || m_download->state() == QWebEngineDownloadRequest::DownloadInterrupted);
}

QString EngineDownloadWindow::interruptText(const QWebEngineDownloadRequest& download)
{
    // The engine reports reasons its own list lacks, and its text for those reads "canceled by
    // the user" (a cut-off transfer), so the common reasons are told here.
    using R = QWebEngineDownloadRequest;
    constexpr int kServerContentLengthMismatch = 38; // the engine's value, absent from the list
    switch (int(download.interruptReason())) {
    case R::FileFailed:
    case R::FileTransientError: return tr("the file could not be written.");
    case R::FileAccessDenied: return tr("the folder may not be written to.");
    case R::FileNoSpace: return tr("the disk is full.");
    case R::FileNameTooLong: return tr("the file name is too long.");
    case R::FileTooLarge: return tr("the file is too large for the disk.");
    case R::NetworkFailed: return tr("the network connection failed.");
    case R::NetworkTimeout: return tr("the network timed out.");
    case R::NetworkDisconnected: return tr("the network is disconnected.");
    case R::NetworkServerDown:
    case R::ServerUnreachable: return tr("the server cannot be reached.");
    case R::ServerFailed: return tr("the server failed.");
    case R::ServerBadContent: return tr("the server does not have the file.");
    case R::ServerUnauthorized:
    case R::ServerForbidden: return tr("the server refused the file.");
    case kServerContentLengthMismatch: return tr("the server closed the connection before the whole file came.");
    case R::UserCanceled: return tr("it was cancelled.");
    default: return download.interruptReasonString();
    }
}

EngineDownloadWindow::~EngineDownloadWindow()
{
    // Closing the window while the file still comes in gives the download up; closing it after
    // a failure gives up the retries the engine might still make.
    discardPartialFile();
    if (m_download && !m_download->isFinished())
        m_download->cancel();
}

QString EngineDownloadWindow::progressCaption(qint64 received, qint64 total, const QString& name)
{
    if (total <= 0)
        return tr("?% of %1 Completed").arg(name);
    const qint64 percent = std::clamp<qint64>(received * 100 / total, 0, 100);
    return tr("%1% of %2 Completed").arg(percent).arg(name);
}

void EngineDownloadWindow::updateProgress()
{
    if (!m_download || ended())
        return;
    const qint64 received = m_download->receivedBytes();
    const qint64 total = m_download->totalBytes();
    setWindowTitle(progressCaption(received, total, m_name));
    if (total > 0) {
        m_bar->setRange(0, 100);
        m_bar->setValue(int(std::clamp<qint64>(received * 100 / total, 0, 100)));
    } else {
        m_bar->setRange(0, 0);
    }
    m_status->setText(doneText(received, total));
    sampleRate(received, total);
    if (isVisible())
        growToFit();
}

void EngineDownloadWindow::sampleRate(qint64 received, qint64 total)
{
    const qint64 now = m_clock.elapsed();
    if (!m_texts.rateAndTimeLeft || now - m_lastSampleMs <= 1000)
        return;
    const double rate = double(std::max<qint64>(received - m_lastReceived, 0)) / double(now - m_lastSampleMs);
    m_lastSampleMs = now;
    m_lastReceived = received;
    const qint64 secondsLeft = total > 0 && rate > 0.0 ? qint64(double(std::max<qint64>(total - received, 0)) / rate / 1000.0) : -1;
    m_rate->setText(m_texts.rateAndTimeLeft(rate, secondsLeft));
    m_rate->show();
}

QString EngineDownloadWindow::doneText(qint64 received, qint64 total) const
{
    if (total > 0 && m_texts.doneOfTotal)
        return m_texts.doneOfTotal(received, total);
    if (total <= 0 && m_texts.size)
        return m_texts.size(received);
    return receivedText(received, total);
}

QString EngineDownloadWindow::receivedText(qint64 received, qint64 total)
{
    return total > 0 ? tr("%1 of %2 bytes received").arg(received).arg(total) : tr("%1 bytes received").arg(received);
}

void EngineDownloadWindow::finish()
{
    if (!m_download)
        return;
    const qint64 total = m_download->totalBytes();
    m_cancel->hide();
    m_rate->hide();
    m_close->show();
    m_close->setDefault(true);
    m_bar->setRange(0, 100);
    switch (m_download->state()) {
    case QWebEngineDownloadRequest::DownloadCompleted:
        setWindowTitle(tr("Download complete"));
        m_bar->setValue(100);
        m_folder = m_download->downloadDirectory();
        setElided(m_status, tr("Saved to %1")
                                .arg(QDir::toNativeSeparators(QDir(m_download->downloadDirectory())
                                                                  .filePath(m_download->downloadFileName()))));
        m_openFolder->show();
        break;
    case QWebEngineDownloadRequest::DownloadCancelled:
        setWindowTitle(tr("Download cancelled"));
        m_status->setText(tr("The download was cancelled."));
        break;
    default: {
        setWindowTitle(tr("Download failed"));
        // What came over the network may never have reached the disk (a full disk refuses it
        // all): the figures tell what the file holds.
        const qint64 written = writtenBytes();
        m_bar->setValue(total > 0 ? int(std::clamp<qint64>(written * 100 / total, 0, 100)) : 0);
        // Wrapped, not cut: the reason is what the user needs of it.
        m_status->setText(total > 0 && written > 0
                              ? tr("The download failed after %1: %2")
                                    .arg(m_texts.doneOfTotal ? m_texts.doneOfTotal(written, total)
                                                             : tr("%1 of %2 bytes").arg(written).arg(total),
                                         interruptText(*m_download))
                              : tr("The download failed: %1").arg(interruptText(*m_download)));
        if (!engineRetries(int(m_download->interruptReason())))
            discardPartialFile();
        break;
    }
    }
    growToFit();
}

} // namespace orv::webcontrol
