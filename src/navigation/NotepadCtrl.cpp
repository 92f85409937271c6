#include "NotepadCtrl.h"

#include "system/FolderHelpers.h"
#include "platform/os/AtomicFile.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QMimeData>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QUrl>
#include <QtEndian>

CNotepadCtrl::CNotepadCtrl(QWidget* parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("Notepad"));
}

CNotepadCtrl::~CNotepadCtrl()
{
    Save();
}

QString CNotepadCtrl::FilePath()
{
    const QString folder = GetConfigFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("notepad");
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

BOOL CNotepadCtrl::Create(QWidget* parent)
{
    setParent(parent);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    m_bReadFailed = false;
    const QString path = FilePath();
    QFile file(path);
    if (!path.isEmpty() && file.exists()) {
        if (file.open(QIODevice::ReadOnly)) {
            // The box keeps line feeds; the file has CR LF.
            QString text = TextFromBytes(file.readAll());
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            setPlainText(text);
        } else {
            qWarning("Notepad: %s cannot be read: %s", qPrintable(path), qPrintable(file.errorString()));
            m_bReadFailed = true;
        }
    }
    document()->setModified(false);
    show();
    return TRUE;
}

bool CNotepadCtrl::Save()
{
    const QString path = FilePath();
    if (path.isEmpty())
        return false;
    // A file that could not be read is not replaced by what the box did not get from it.
    if (m_bReadFailed && !document()->isModified())
        return false;
    QString text = toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QString error;
    if (!orv::os::writeFileAtomically(path, BytesFromText(text), &error)) {
        qWarning("Notepad: %s not saved: %s", qPrintable(path), qPrintable(error));
        return false;
    }
    m_bReadFailed = false;
    document()->setModified(false);
    return true;
}

QString CNotepadCtrl::DropText(const QMimeData* data)
{
    if (!data || !data->hasText())
        return QString();
    QString text = data->text();
    // A link dragged out of a page: the engine gives its address as the dragged address and the
    // link's text as the plain text. The address comes first, then the title.
    const QList<QUrl> urls = data->urls();
    if (!urls.isEmpty() && !urls.constFirst().isEmpty()) {
        const QString address = urls.constFirst().toString();
        QString title = text.trimmed();
        if ((title.isEmpty() || title == address) && data->hasHtml())
            title = QTextDocumentFragment::fromHtml(data->html()).toPlainText().trimmed();
        text = address;
        if (!title.isEmpty() && title != address)
            text += QStringLiteral("\r\n") + title;
    }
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
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CNotepadCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CNotepadCtrl::dropEvent(QDropEvent* event)
{
    AppendText(DropText(event->mimeData()));
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CNotepadCtrl::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (document()->isModified())
        Save();
}
