#pragma once

// The store of visited pages that stands in for the system's URL history (IUrlHistoryStg2):
// the web control records the address, title and time of each top-level page it loads, and the
// History pane enumerates the entries. Kept in "Preferences/UrlHistory.json" of the per-user
// data folder, written whole (atomically) shortly after a change and when the program quits.
// Other copies of the program keep the same file: each write makes this copy's visits and
// removals since it last read or wrote the file in the file as it is then.

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>
#include <utility>

namespace orv::webcontrol {

struct UrlHistoryEntry
{
    QString url;
    QString title;
    QDateTime lastVisited;
    QDateTime lastUpdated;
    bool operator==(const UrlHistoryEntry&) const = default;
};

class UrlHistory : public QObject
{
    Q_OBJECT
public:
    // The store of the per-user data folder, loaded at first use.
    static UrlHistory& shared();
    // A store on a file of its own (tests).
    explicit UrlHistory(const QString& path, QObject* parent = nullptr);
    ~UrlHistory() override;

    static QString defaultPath();
    QString path() const { return m_path; }

    // Records a visit; only http, https, ftp and file addresses are kept. The same address
    // visited again moves to the front with the new time and title.
    void record(const QString& url, const QString& title, const QDateTime& when = QDateTime::currentDateTime());
    // A title that arrived after the load.
    void updateTitle(const QString& url, const QString& title);
    // The entries, the most recent visit first.
    QList<UrlHistoryEntry> entries() const { return m_entries; }
    // Forgets every entry and writes the empty store at once: a deletion the user asked for is
    // on disk before anything else can happen.
    void clear();
    // Writes the file now; false when it could not be written (the old file stays) or when the
    // file could not be read at the start and could not be set aside (it is then never replaced).
    bool flush();
    bool readFailed() const { return m_readFailed; }

    // A file that could not be read at the start is moved aside under a dated name and a new one
    // is written in its place; when it cannot be moved it stays and is never written over.
    struct SetAside
    {
        QString file;
        QString aside; // empty: it could not be moved, for the reason below
        QString reason;
    };
    // What became of such a file, once; nothing afterwards and when the file read well.
    std::optional<SetAside> takeSetAside() { return std::exchange(m_setAside, std::nullopt); }

    // The most entries kept; older ones are dropped.
    static constexpr int kMaxEntries = 5000;

signals:
    // Every entry was forgotten.
    void cleared();

private:
    void load();
    // The entries of the file's text; none when it holds no entry list.
    static std::optional<QList<UrlHistoryEntry>> parse(const QByteArray& text);
    void setFileAside(const QString& why);
    void scheduleWrite();

    QString m_path;
    QList<UrlHistoryEntry> m_entries;
    // The entries as this store last read or wrote them.
    QList<UrlHistoryEntry> m_stored;
    QTimer m_writeTimer;
    bool m_dirty = false;
    bool m_readFailed = false;
    std::optional<SetAside> m_setAside;
};

} // namespace orv::webcontrol
