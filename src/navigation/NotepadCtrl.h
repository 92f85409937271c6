#pragma once

// The Notepad side pane: a plain text box whose whole text is kept in the Config folder's
// "notepad" file as UTF-16 little-endian code units (no byte-order mark, no terminator, CR LF
// line ends). Text and links dropped on it are appended at its end.

#include "platform/Win32Types.h"

#include <QPlainTextEdit>

class QMimeData;

class CNotepadCtrl : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit CNotepadCtrl(QWidget* parent = nullptr);
    ~CNotepadCtrl() override;

    // Makes the box a child of the parent and loads the file; FALSE when it cannot be made.
    BOOL Create(QWidget* parent);
    // Writes the text to the file whole; false (the old file kept) when that failed, or when the
    // file could not be read and the text was not changed since.
    bool Save();
    // The path of the "notepad" file.
    static QString FilePath();

    // The file's bytes as the box's text, and the text as the file's bytes.
    static QString TextFromBytes(const QByteArray& bytes);
    static QByteArray BytesFromText(const QString& text);
    // The text a drop appends: the text, for a link its title on the next line, then a blank line;
    // empty when the data holds no text.
    static QString DropText(const QMimeData* data);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void AppendText(const QString& text);
    bool m_bReadFailed = false;
};
