#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "ProfileCodec.h"
#include "ProfileDocument.h"

namespace orv::profile {

// What tells one version of a file from another: the file the name leads to, its size, and
// its modification and status-change times to the nanosecond. The status-change time moves
// on every write and cannot be set back, unlike the modification time.
struct FileStamp
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds since the epoch
    qint64 changed = 0;

    bool operator==(const FileStamp&) const = default;
};

// One profile file on disk: read whole, and written whole through a temporary file in the same
// folder that is renamed over the old one, so a writer that dies leaves the previous file.
// It remembers which version of the file it holds, so it can be kept and checked against the
// disk instead of being read again.
class ProfileFile
{
public:
    enum class State { Missing, Loaded, Unreadable };

    // `path` is already resolved (orv::os::resolvePath).
    static ProfileFile load(const QString& path);

    // Brings it up to date with the disk: nothing is read while the file is the version held;
    // a version with the same bytes keeps the parsed document; any other is read anew.
    void refresh();

    const QString& path() const { return m_path; }
    qsizetype byteCount() const { return m_bytes.size(); }
    State state() const { return m_state; }
    ProfileDocument& document() { return m_document; }
    const ProfileDocument& document() const { return m_document; }

    // Writes the document back when its text changed, in the encoding the file keeps (UTF-8 for
    // a new file). False when the file is read-only or cannot be written; the old file stays.
    bool save();

private:
    struct Version;
    static Version readVersion(const QString& path);
    void adopt(Version&& version);
    bool isHeldVersion() const;

    QString m_path;
    State m_state = State::Missing;
    ProfileEncoding m_encoding = ProfileEncoding::Utf8;
    QByteArray m_bytes;
    ProfileDocument m_document;
    // The version m_bytes came from; none when unknown.
    std::optional<FileStamp> m_stamp;
    // The clock, in nanoseconds since the epoch, just before m_stamp was taken.
    qint64 m_checkedAt = 0;
};

} // namespace orv::profile
