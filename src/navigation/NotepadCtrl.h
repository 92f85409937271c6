#pragma once

// The Notepad side pane: a plain text box whose whole text is kept in the Config folder's
// "notepad" file as UTF-16 little-endian code units (no byte-order mark, no terminator, CR LF
// line ends). Text and links dropped on it are appended at its end.
//
// The notes are on disk within a second of a change, so a crash or a kill loses none of them.
// Several copies of the program may have the pane open on one profile: a copy never writes over
// what another stored since it last read the file. Before each write it reads the file again
// (under a lock file beside it, so two copies do not write at once) and takes the other copy's
// change into its own text, placed where that change was made; while it has nothing of its own
// to store it only takes the change, and it follows the file as another copy writes it. When
// the two changes touch the same place, both texts are kept there.

#include "platform/Win32Types.h"

#include <QFileSystemWatcher>
#include <QPlainTextEdit>
#include <QTimer>

class QMimeData;

class CNotepadCtrl : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit CNotepadCtrl(QWidget* parent = nullptr);
    ~CNotepadCtrl() override;

    // Makes the box a child of the parent and loads the file; FALSE when it cannot be made.
    BOOL Create(QWidget* parent);
    // Writes the text to the file whole, with what another copy stored meanwhile taken in first;
    // nothing is written when the file holds the text already. False, with the reason in error,
    // when the file kept its old text (a failed write, a file that cannot be read, another copy
    // that holds the lock); the text stays in the box and the next change or the close tries
    // again.
    bool Save(QString* error = nullptr);
    // Save, and a failure told to the user once until a save succeeds again; at the close
    // (closing) always, as what it could not save is lost then.
    bool SaveAndReport(bool closing = false);
    // The path of the "notepad" file, and of the lock file beside it.
    static QString FilePath();
    static QString LockPath();
    // How soon after a change the notes are written.
    static constexpr int kKeepMs = 1000;

    // The file's bytes as the box's text, and the text as the file's bytes.
    static QString TextFromBytes(const QByteArray& bytes);
    static QByteArray BytesFromText(const QString& text);
    // The text a drop appends: the text, for a link its title on the next line, then a blank line;
    // empty when the data holds no text.
    static QString DropText(const QMimeData* data);

    // A change another copy made from base to theirs, as it is to be made in mine (which this
    // copy changed from base itself): replace `removed` characters at `at` with `inserted`.
    struct Edit
    {
        qsizetype at = 0;
        qsizetype removed = 0;
        QString inserted;
    };
    static Edit TheirChange(const QString& base, const QString& mine, const QString& theirs);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // What the file holds now: whether it is there, its bytes; false when it is there but
    // cannot be read.
    struct Stored
    {
        bool exists = false;
        QByteArray bytes;
    };
    static bool ReadStored(const QString& path, Stored* stored, QString* error);
    // The text as the box shows it (line ends, spaces and separators as the box keeps them).
    static QString ShownText(const QString& text);
    QString StoredText(const Stored& stored) const;
    // Another copy's change from the text last read or written to theirs, made in the box.
    void TakeChange(const QString& theirs);
    void Follow();
    void WatchFile();
    void AppendText(const QString& text);

    QTimer m_keepTimer;
    QFileSystemWatcher m_watcher;
    // The text the file held when this box last read or wrote it, as the box shows it; empty
    // while the file could not be read.
    QString m_stored;
    bool m_bReadFailed = false;
    bool m_bFailureTold = false;
    bool m_bTakingChange = false;
};
