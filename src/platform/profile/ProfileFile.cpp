#include "ProfileFile.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include "platform/os/AtomicFile.h"

namespace orv::profile {

namespace {

Q_LOGGING_CATEGORY(lcProfile, "orvella.profile")

constexpr QFileDevice::Permissions kAnyWrite =
    QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;

} // namespace

ProfileFile ProfileFile::load(const QString& path)
{
    ProfileFile file;
    file.m_path = path;
    const QFileInfo info(path);
    if (!info.exists())
        return file;

    QFile input(path);
    if (info.isDir() || !input.open(QIODevice::ReadOnly)) {
        qCWarning(lcProfile) << "cannot read profile file" << path << input.errorString();
        file.m_state = State::Unreadable;
        return file;
    }
    file.m_bytes = input.readAll();
    if (input.error() != QFileDevice::NoError) {
        qCWarning(lcProfile) << "cannot read profile file" << path << input.errorString();
        file.m_state = State::Unreadable;
        return file;
    }
    const DecodedText decoded = ProfileCodec::decode(file.m_bytes);
    file.m_encoding = decoded.encoding;
    file.m_document = ProfileDocument::parse(decoded.text);
    file.m_state = State::Loaded;
    return file;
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

    QString error;
    if (!orv::os::writeFileAtomically(m_path, bytes, &error)) {
        qCWarning(lcProfile) << "cannot write profile file" << m_path << error;
        return false;
    }
    m_bytes = bytes;
    m_state = State::Loaded;
    return true;
}

} // namespace orv::profile
