#include "ProfileFile.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <sys/stat.h>
#include <time.h>

#include "platform/os/AtomicFile.h"
#include "platform/os/ReadableFiles.h"

namespace orv::profile {

namespace {

Q_LOGGING_CATEGORY(lcProfile, "orvella.profile")

constexpr QFileDevice::Permissions kAnyWrite =
    QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;

constexpr qint64 kSecond = 1'000'000'000;

qint64 nanoseconds(const timespec& time)
{
    return qint64(time.tv_sec) * kSecond + time.tv_nsec;
}

FileStamp stampOf(const struct stat& info)
{
    return {quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size), nanoseconds(info.st_mtim),
            nanoseconds(info.st_ctim)};
}

std::optional<FileStamp> stampOfPath(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return stampOf(info);
}

std::optional<FileStamp> stampOfOpenFile(int handle)
{
    struct stat info {};
    if (handle < 0 || ::fstat(handle, &info) != 0)
        return std::nullopt;
    return stampOf(info);
}

qint64 now()
{
    timespec time {};
    ::clock_gettime(CLOCK_REALTIME, &time);
    return nanoseconds(time);
}

// File times advance in clock ticks, so a write in the tick of a check can leave the whole stamp
// as it was. A stamp proves the version only once the check came more than a tick after the
// file's last change; until then the bytes are compared. File systems that keep whole seconds
// get a margin of whole seconds.
bool isSettled(const FileStamp& stamp, qint64 checkedAt)
{
    const qint64 margin = stamp.changed % kSecond == 0 ? 2 * kSecond : 50'000'000;
    return stamp.changed + margin < checkedAt;
}

} // namespace

struct ProfileFile::Version
{
    State state = State::Missing;
    QByteArray bytes;
    std::optional<FileStamp> stamp;
    qint64 checkedAt = 0;
};

ProfileFile::Version ProfileFile::readVersion(const QString& path)
{
    Version version;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return version;

    QFile input(path);
    QString why;
    if (!orv::os::openForReading(input, &why)) {
        qCWarning(lcProfile) << "cannot read profile file" << path << why;
        version.state = State::Unreadable;
        return version;
    }
    // The stamp of the open file, taken around the read, belongs to the bytes read.
    version.checkedAt = now();
    const std::optional<FileStamp> before = stampOfOpenFile(input.handle());
    version.bytes = input.readAll();
    if (input.error() != QFileDevice::NoError) {
        qCWarning(lcProfile) << "cannot read profile file" << path << input.errorString();
        return Version{State::Unreadable, {}, std::nullopt, 0};
    }
    version.state = State::Loaded;
    version.stamp = stampOfOpenFile(input.handle());
    if (!before || before != version.stamp)
        version.checkedAt = 0; // written to while read: the next use compares the bytes
    return version;
}

void ProfileFile::adopt(Version&& version)
{
    const bool sameBytes = m_state == State::Loaded && version.state == State::Loaded && version.bytes == m_bytes;
    m_state = version.state;
    m_stamp = version.stamp;
    m_checkedAt = version.checkedAt;
    if (sameBytes)
        return;
    m_bytes = std::move(version.bytes);
    if (m_state != State::Loaded) {
        m_encoding = ProfileEncoding::Utf8;
        m_document = ProfileDocument();
        return;
    }
    const DecodedText decoded = ProfileCodec::decode(m_bytes);
    m_encoding = decoded.encoding;
    m_document = ProfileDocument::parse(decoded.text);
}

ProfileFile ProfileFile::load(const QString& path)
{
    ProfileFile file;
    file.m_path = path;
    file.adopt(readVersion(path));
    return file;
}

bool ProfileFile::isHeldVersion() const
{
    return m_state == State::Loaded && m_stamp && stampOfPath(m_path) == m_stamp && isSettled(*m_stamp, m_checkedAt);
}

void ProfileFile::refresh()
{
    if (!isHeldVersion())
        adopt(readVersion(m_path));
}

bool ProfileFile::save()
{
    if (m_state == State::Unreadable)
        return false;
    const QByteArray bytes = ProfileCodec::encode(m_document.toText(), ProfileCodec::encodingForWrite(m_encoding));
    if (m_state == State::Loaded && bytes == m_bytes)
        return true;

    if (m_state == State::Loaded) {
        // A read-only file stays as it is, as on Windows, even for a user allowed to replace it.
        const QFileInfo info(m_path);
        if (!info.isWritable() || !(info.permissions() & kAnyWrite)) {
            qCWarning(lcProfile) << "profile file is read-only" << m_path;
            return false;
        }
    }

    const qint64 writtenAt = now();
    QString error;
    if (!orv::os::writeFileAtomically(m_path, bytes, &error)) {
        qCWarning(lcProfile) << "cannot write profile file" << m_path << error;
        return false;
    }
    m_bytes = bytes;
    m_state = State::Loaded;
    // Taken after the rename: should another writer have replaced the file since, its times are
    // not settled against writtenAt, and the next use compares the bytes.
    m_stamp = stampOfPath(m_path);
    m_checkedAt = writtenAt;
    return true;
}

} // namespace orv::profile
