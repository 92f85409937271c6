#pragma once

#include <QByteArray>
#include <QString>

#include "ProfileCodec.h"
#include "ProfileDocument.h"

namespace orv::profile {

// One profile file on disk: read whole, and written whole through a temporary file in the same
// folder that is renamed over the old one, so a writer that dies leaves the previous file.
class ProfileFile
{
public:
    enum class State { Missing, Loaded, Unreadable };

    // `path` is already resolved (orv::os::resolvePath).
    static ProfileFile load(const QString& path);

    State state() const { return m_state; }
    ProfileDocument& document() { return m_document; }
    const ProfileDocument& document() const { return m_document; }

    // Writes the document back when its text changed, in the encoding the file keeps (UTF-8 for
    // a new file). False when the file is read-only or cannot be written; the old file stays.
    bool save();

private:
    QString m_path;
    State m_state = State::Missing;
    ProfileEncoding m_encoding = ProfileEncoding::Utf8;
    QByteArray m_bytes;
    ProfileDocument m_document;
};

} // namespace orv::profile
