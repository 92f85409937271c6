/*
 * Holds the visit list in memory, most recent first, and keeps it on a JSON file whose object
 * holds an "entries" array. record and updateTitle change the list and restart a two-second
 * single-shot timer, so a burst of changes is written once; clear and quitting write at once. Each
 * write takes a lock shared with other copies of the program, reads the file as it is then, and
 * merges into it this store's changes since m_stored. The whole file is then written atomically. A
 * file that cannot be read at load is moved aside; when it cannot be moved it is never written.
 */
#include "UrlHistory.h"

#include "platform/os/AtomicFile.h"
#include "platform/os/DamagedFiles.h"
#include "platform/os/KnownFolders.h"
#include "platform/os/PrivateFiles.h"
#include "platform/os/ReadableFiles.h"
#include "platform/os/SharedList.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace orv::webcontrol {

namespace {

bool isKept(const QString& url)
{
    // A relative or unparsable address has an empty scheme and is dropped, as are about:, data:
    // and any other scheme.
    const QString scheme = QUrl(url).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp")
        || scheme == QLatin1String("file");
}

} // namespace

UrlHistory& UrlHistory::shared()
{
    // The store is made once, on the first call, as a child of the application object. The flush
    // on aboutToQuit writes the changes the timer still holds.
    static UrlHistory* store = [] {
        auto* made = new UrlHistory(defaultPath(), QCoreApplication::instance());
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, made, [made] { made->flush(); });
        return made;
    }();
    return *store;
}

QString UrlHistory::defaultPath()
{
    const QString folder = orv::os::appDataFolder();
    // An empty folder gives an empty path. load then reads nothing and flush writes nothing, so
    // visits are kept in memory only.
    return folder.isEmpty() ? QString() : folder + QStringLiteral("Preferences/UrlHistory.json");
}

UrlHistory::UrlHistory(const QString& path, QObject* parent) : QObject(parent), m_path(path)
{
    m_writeTimer.setSingleShot(true);
    // Each scheduleWrite restarts the timer, so the write happens 2000 ms after the last of a run
    // of changes.
    m_writeTimer.setInterval(2000);
    connect(&m_writeTimer, &QTimer::timeout, this, [this] { flush(); });
    load();
}

UrlHistory::~UrlHistory()
{
    // Only a store with unwritten changes writes on destruction; otherwise the file, with any
    // changes other copies made to it, is left untouched.
    if (m_dirty)
        flush();
}

void UrlHistory::load()
{
    if (m_path.isEmpty())
        return;
    QFile file(m_path);
    // No file yet: the store starts empty, and the first flush creates the file.
    if (!file.exists())
        return;
    if (QString why; !orv::os::openForReading(file, &why)) {
        setFileAside(why);
        return;
    }
    QJsonParseError error{};
    const QByteArray text = file.readAll();
    file.close();
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // Text that is not JSON, or JSON whose top level is not an object, is treated as damaged and
    // set aside. An object without an entries array is not damaged: it reads as an empty list.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        setFileAside(error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("no entry list"));
        return;
    }
    // The text has already passed the check above, so parse yields a list here. m_stored is set to
    // what the file held, so the first merge carries only this run's changes.
    m_entries = parse(text).value_or(QList<UrlHistoryEntry>());
    m_stored = m_entries;
}

std::optional<QList<UrlHistoryEntry>> UrlHistory::parse(const QByteArray& text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QList<UrlHistoryEntry> entries;
    const QJsonArray list = document.object().value(QLatin1String("entries")).toArray();
    for (const QJsonValue& value : list) {
        const QJsonObject item = value.toObject();
        UrlHistoryEntry entry;
        entry.url = item.value(QLatin1String("url")).toString();
        entry.title = item.value(QLatin1String("title")).toString();
        // Times are stored as milliseconds since the epoch in JSON numbers. A missing time reads
        // as 0, the epoch itself.
        entry.lastVisited = QDateTime::fromMSecsSinceEpoch(qint64(item.value(QLatin1String("visited")).toDouble()));
        entry.lastUpdated = QDateTime::fromMSecsSinceEpoch(qint64(item.value(QLatin1String("updated")).toDouble()));
        // Entries without an address are dropped. Once kMaxEntries entries are taken, the rest of
        // the file is skipped.
        if (!entry.url.isEmpty() && entries.size() < kMaxEntries)
            entries.append(entry);
    }
    return entries;
}

void UrlHistory::setFileAside(const QString& why)
{
    qWarning("History: %s cannot be read: %s", qPrintable(m_path), qPrintable(why));
    SetAside what{m_path, {}, {}};
    // If the file cannot be moved, m_readFailed stops every later flush, so the unread file is
    // never replaced by a list without its entries.
    if (!orv::os::setDamagedFileAside(m_path, &what.aside, &what.reason)) {
        qWarning("History: %s cannot be set aside (%s); it is left as it is", qPrintable(m_path),
                 qPrintable(what.reason));
        m_readFailed = true;
    } else {
        qWarning("History: the damaged file is kept as %s", qPrintable(what.aside));
        // A new file in its place, so that the visits from now on are kept.
        flush();
    }
    // Recorded whether or not the move worked; takeSetAside hands it out once.
    m_setAside = what;
}

void UrlHistory::record(const QString& url, const QString& title, const QDateTime& when)
{
    if (!isKept(url))
        return;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).url == url) {
            m_entries.removeAt(i);
            break;
        }
    }
    // A visit sets both times to its own time.
    m_entries.prepend({url, title, when, when});
    // When the list is already at the limit, the oldest entry, the last one, goes to make room for
    // the new first entry.
    while (m_entries.size() > kMaxEntries)
        m_entries.removeLast();
    scheduleWrite();
}

void UrlHistory::updateTitle(const QString& url, const QString& title)
{
    for (UrlHistoryEntry& entry : m_entries) {
        if (entry.url == url) {
            // An unchanged title schedules no write. An address not in the list is ignored.
            if (entry.title != title) {
                entry.title = title;
                scheduleWrite();
            }
            return;
        }
    }
}

void UrlHistory::clear()
{
    // The timer is not used here: m_dirty is set and the write happens at once. Through the merge,
    // every entry this store last read or wrote is removed from the file.
    m_entries.clear();
    m_dirty = true;
    flush();
    // cleared is emitted whether or not the write succeeded.
    emit cleared();
}

void UrlHistory::scheduleWrite()
{
    m_dirty = true;
    m_writeTimer.start();
}

bool UrlHistory::flush()
{
    m_writeTimer.stop();
    // With no path, or with an unreadable file left in place, nothing is written and m_dirty stays
    // as it was.
    if (m_path.isEmpty() || m_readFailed)
        return false;
    // Other copies record their visits in the same file: this copy's visits, new titles and
    // removals since it last read or wrote the file are made in the file as it is now. A file
    // that cannot be read now is not written over.
    const orv::os::SharedListLock lock(QFileInfo(m_path).absoluteFilePath());
    // When no file exists, theirs is this store's last view, so the merge simply carries the
    // store's changes into the new file.
    QList<UrlHistoryEntry> theirs = m_stored;
    QFile stored(m_path);
    if (stored.exists()) {
        std::optional<QList<UrlHistoryEntry>> read;
        // A file that exists but cannot be opened or parsed leaves read empty. The changes then
        // stay in memory, and m_dirty lets a later flush try again.
        if (orv::os::openForReading(stored))
            read = parse(stored.readAll());
        stored.close();
        if (!read) {
            qWarning("History: %s cannot be read now; it is not written over", qPrintable(m_path));
            return false;
        }
        theirs = *read;
    }
    // The address identifies an entry in the three-way merge of the last stored list, this store's
    // list and the file's list.
    QList<UrlHistoryEntry> merged = orv::os::mergeListChange(
        m_stored, m_entries, theirs, [](const UrlHistoryEntry& entry) { return entry.url; });
    // The merge can bring in other copies' entries beyond the limit, so the list is cut to its
    // first kMaxEntries.
    if (merged.size() > kMaxEntries)
        merged.resize(kMaxEntries);
    QJsonArray list;
    for (const UrlHistoryEntry& entry : std::as_const(merged)) {
        list.append(QJsonObject{{QStringLiteral("url"), entry.url},
                                {QStringLiteral("title"), entry.title},
                                {QStringLiteral("visited"), double(entry.lastVisited.toMSecsSinceEpoch())},
                                {QStringLiteral("updated"), double(entry.lastUpdated.toMSecsSinceEpoch())}});
    }
    // The file's folder is made when it does not exist yet, before the write.
    orv::os::ensurePrivateFolder(QFileInfo(m_path).absolutePath());
    QString error;
    if (!orv::os::writeFileAtomically(m_path, QJsonDocument(QJsonObject{{QStringLiteral("entries"), list}}).toJson(QJsonDocument::Compact), &error)) {
        qWarning("History: %s not saved: %s", qPrintable(m_path), qPrintable(error));
        return false;
    }
    // Only a successful write moves m_stored to this store's list and clears m_dirty. After a
    // failure both stay as they were, so the next flush still carries every change.
    m_stored = m_entries;
    m_dirty = false;
    return true;
}

} // namespace orv::webcontrol
