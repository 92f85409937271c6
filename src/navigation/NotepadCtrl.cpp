#include "NotepadCtrl.h"

#include "system/FolderHelpers.h"
#include "platform/framework/MessageBox.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/DroppedData.h"
#include "platform/os/FileLock.h"
#include "platform/os/PrivateFiles.h"
#include "platform/os/ReadableFiles.h"
#include "platform/os/UnaskedWindows.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QMimeData>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrl>
#include <QtEndian>

namespace {

// Beside the notes: two copies of the program never read and write them at the same time.
constexpr int kLockWaitMs = 2000;

qsizetype commonPrefix(const QString& a, const QString& b)
{
    const qsizetype limit = qMin(a.size(), b.size());
    qsizetype n = 0;
    while (n < limit && a.at(n) == b.at(n))
        ++n;
    return n;
}

// The common end of a and b that does not reach into their first `prefix` characters.
qsizetype commonSuffix(const QString& a, const QString& b, qsizetype prefix)
{
    const qsizetype limit = qMin(a.size(), b.size()) - prefix;
    qsizetype n = 0;
    while (n < limit && a.at(a.size() - 1 - n) == b.at(b.size() - 1 - n))
        ++n;
    return n;
}

} // namespace

CNotepadCtrl::CNotepadCtrl(QWidget* parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("Notepad"));
    m_keepTimer.setSingleShot(true);
    m_keepTimer.setInterval(kKeepMs);
    connect(&m_keepTimer, &QTimer::timeout, this, [this] {
        // A failure is told whatever the user is doing then.
        const orv::os::UnaskedWork unasked;
        SaveAndReport();
    });
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { Follow(); });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { Follow(); });
}

CNotepadCtrl::~CNotepadCtrl()
{
    QString error;
    if (!Save(&error))
        qWarning("Notepad: %s not saved: %s", qPrintable(FilePath()), qPrintable(error));
}

QString CNotepadCtrl::FilePath()
{
    const QString folder = GetConfigFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("notepad");
}

QString CNotepadCtrl::LockPath()
{
    const QString path = FilePath();
    return path.isEmpty() ? QString() : path + QStringLiteral(".lock");
}

QString CNotepadCtrl::TextFromBytes(const QByteArray& bytes)
{
    // An odd last byte is ignored; a byte-order mark stays the first character.
    const qsizetype units = bytes.size() / 2;
    QString text(units, Qt::Uninitialized);
    for (qsizetype i = 0; i < units; ++i)
        text[i] = QChar(qFromLittleEndian<quint16>(bytes.constData() + 2 * i));
    return text;
}

QByteArray CNotepadCtrl::BytesFromText(const QString& text)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text.at(i).unicode(), bytes.data() + 2 * i);
    return bytes;
}

QString CNotepadCtrl::ShownText(const QString& text)
{
    QTextDocument document;
    document.setPlainText(text);
    return document.toPlainText();
}

bool CNotepadCtrl::ReadStored(const QString& path, Stored* stored, QString* error)
{
    QFile file(path);
    stored->exists = file.exists();
    stored->bytes.clear();
    if (!stored->exists)
        return true;
    if (!orv::os::openForReading(file, error))
        return false;
    stored->bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    return true;
}

QString CNotepadCtrl::StoredText(const Stored& stored) const
{
    // A file that went is nobody's change: the notes are written again.
    return stored.exists ? ShownText(TextFromBytes(stored.bytes)) : m_stored;
}

BOOL CNotepadCtrl::Create(QWidget* parent)
{
    setParent(parent);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    m_stored.clear();
    m_bReadFailed = false;
    const QString path = FilePath();
    if (!path.isEmpty()) {
        Stored stored;
        QString error;
        if (ReadStored(path, &stored, &error)) {
            // The box keeps line feeds; the file has CR LF.
            setPlainText(StoredText(stored));
            m_stored = toPlainText();
        } else {
            // Nothing is taken from it; the next save reads it again and never writes over it
            // while it cannot be read.
            qWarning("Notepad: %s cannot be read: %s", qPrintable(path), qPrintable(error));
            m_bReadFailed = true;
        }
    }
    document()->setModified(false);
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_bTakingChange && !m_keepTimer.isActive())
            m_keepTimer.start();
    });
    WatchFile();
    show();
    return TRUE;
}

CNotepadCtrl::Edit CNotepadCtrl::TheirChange(const QString& base, const QString& mine, const QString& theirs)
{
    // Each side's change as one stretch of the base replaced.
    const qsizetype theirPrefix = commonPrefix(base, theirs);
    const qsizetype theirSuffix = commonSuffix(base, theirs, theirPrefix);
    const qsizetype theirEnd = base.size() - theirSuffix;
    const QString inserted = theirs.mid(theirPrefix, theirs.size() - theirSuffix - theirPrefix);
    if (mine == base)
        return {theirPrefix, theirEnd - theirPrefix, inserted};
    const qsizetype myPrefix = commonPrefix(base, mine);
    const qsizetype mySuffix = commonSuffix(base, mine, myPrefix);
    const qsizetype myEnd = base.size() - mySuffix;
    // Before this copy's change the text is the base's; after it, the base's moved by the change.
    if (theirEnd <= myPrefix)
        return {theirPrefix, theirEnd - theirPrefix, inserted};
    if (myEnd <= theirPrefix)
        return {theirPrefix + mine.size() - base.size(), theirEnd - theirPrefix, inserted};
    // Both changed the same stretch: this copy's text stays, theirs follows it.
    return {mine.size() - mySuffix, 0, inserted};
}

void CNotepadCtrl::TakeChange(const QString& theirs)
{
    const QString mine = toPlainText();
    const Edit edit = TheirChange(m_stored, mine, theirs);
    m_stored = theirs;
    if (edit.removed == 0 && edit.inserted.isEmpty())
        return;
    // Made as an edit of the document, so the caret and the selection stay on the text they were on.
    m_bTakingChange = true;
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.setPosition(int(edit.at));
    cursor.setPosition(int(edit.at + edit.removed), QTextCursor::KeepAnchor);
    cursor.insertText(edit.inserted);
    cursor.endEditBlock();
    m_bTakingChange = false;
}

bool CNotepadCtrl::Save(QString* error)
{
    QString reason;
    QString* why = error ? error : &reason;
    const QString path = FilePath();
    if (path.isEmpty()) {
        *why = QStringLiteral("the configuration folder is unknown");
        return false;
    }
    // The Config folder setup makes; made again (private) when it went.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder) && !orv::os::ensurePrivateFolder(folder)) {
        *why = QStringLiteral("its folder cannot be made");
        return false;
    }
    orv::os::FileLock lock(LockPath());
    // Without a lock file (no folder, no access) the write below says why it fails.
    if (lock.open() && !lock.lock(orv::os::FileLock::Mode::Exclusive, kLockWaitMs)) {
        *why = QStringLiteral("another copy of Orvella is saving the notes");
        return false;
    }
    Stored stored;
    if (!ReadStored(path, &stored, why)) {
        *why = QStringLiteral("the notes stored there cannot be read (%1)").arg(*why);
        return false;
    }
    const QString storedText = StoredText(stored);
    if (storedText != m_stored || m_bReadFailed)
        TakeChange(storedText);
    m_bReadFailed = false;
    QString text = toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QByteArray bytes = BytesFromText(text);
    if (!stored.exists || bytes != stored.bytes) {
        if (!orv::os::writeFileAtomically(path, bytes, why))
            return false;
    }
    m_stored = toPlainText();
    document()->setModified(false);
    WatchFile();
    return true;
}

bool CNotepadCtrl::SaveAndReport(bool closing)
{
    QString error;
    if (Save(&error)) {
        m_bFailureTold = false;
        return true;
    }
    qWarning("Notepad: %s not saved: %s", qPrintable(FilePath()), qPrintable(error));
    // Told once while the saves keep failing; at the close, what is lost.
    if (m_bFailureTold && !closing)
        return false;
    m_bFailureTold = true;
    const QString what = QStringLiteral("The notes could not be saved to \"%1\": %2.")
                             .arg(QDir::toNativeSeparators(FilePath()), error);
    AfxMessageBox(what
                      + (closing ? QStringLiteral("\n\nThe changes made since they were last saved are lost; the file "
                                                  "keeps the notes saved before.")
                                 : QStringLiteral("\n\nThey stay in the Notepad, and Orvella saves them again with the "
                                                  "next change; the file keeps the notes saved before.")),
                  MB_OK | MB_ICONWARNING);
    return false;
}

void CNotepadCtrl::Follow()
{
    WatchFile();
    const QString path = FilePath();
    Stored stored;
    QString error;
    if (path.isEmpty() || m_bReadFailed || !ReadStored(path, &stored, &error) || !stored.exists)
        return;
    const QString storedText = StoredText(stored);
    if (storedText != m_stored)
        TakeChange(storedText);
}

void CNotepadCtrl::WatchFile()
{
    // A file written whole is a new file under the old name: it is watched anew.
    const QString path = FilePath();
    if (path.isEmpty())
        return;
    const QString folder = QFileInfo(path).absolutePath();
    if (!m_watcher.directories().contains(folder) && QFileInfo(folder).isDir())
        m_watcher.addPath(folder);
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (QFile::exists(path))
        m_watcher.addPath(path);
}

QString CNotepadCtrl::DropText(const QMimeData* data)
{
    if (!data || !data->hasText())
        return QString();
    QString text = data->text();
    // A link or a picture dragged out of a page: the engine gives its web address (for a
    // picture beside a temporary copy of it, which is never what is noted) and the link's text
    // as the plain text. The address comes first, then the title.
    const orv::os::DroppedData dropped = orv::os::ReadDrop(data);
    if (!dropped.addresses.isEmpty()) {
        const QString address = dropped.addresses.constFirst().toString();
        QString title = text.trimmed();
        if ((title.isEmpty() || title == address) && data->hasHtml())
            title = QTextDocumentFragment::fromHtml(data->html()).toPlainText().trimmed();
        text = address;
        if (!title.isEmpty() && title != address)
            text += QStringLiteral("\r\n") + title;
    }
    if (text.trimmed().isEmpty())
        return QString();
    return text + QStringLiteral("\r\n\r\n");
}

void CNotepadCtrl::AppendText(const QString& text)
{
    if (text.isEmpty())
        return;
    QString box = text;
    box.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(box);
    setTextCursor(cursor);
    ensureCursorVisible();
}

bool CNotepadCtrl::canInsertFromMimeData(const QMimeData* source) const
{
    return source && source->hasText();
}

void CNotepadCtrl::insertFromMimeData(const QMimeData* source)
{
    // Pasting inserts at the caret as usual; only drops append.
    QPlainTextEdit::insertFromMimeData(source);
}

void CNotepadCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
}

void CNotepadCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    // The cursor shows a copy only for what a drop appends.
    if (DropText(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CNotepadCtrl::dropEvent(QDropEvent* event)
{
    const QString text = DropText(event->mimeData());
    if (text.isEmpty()) {
        event->ignore();
        return;
    }
    AppendText(text);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CNotepadCtrl::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    // At once, rather than within the second; a failure is told by the kept change's save.
    if (document()->isModified())
        Save();
}
