#pragma once

#include <QString>

#include <list>

#include "ProfileFile.h"

namespace orv::profile {

// The profile files read lately, kept parsed, as the system's own profile functions keep them:
// each use checks the file against the disk (ProfileFile::refresh), so a change by another
// writer is seen at the next read. Not thread-safe: the caller serializes every call.
class ProfileCache
{
public:
    // The file at `path` (resolved) as the disk holds it now. The reference holds until the
    // next call.
    const ProfileFile& current(const QString& path);
    // `file` was just saved: it is what the disk holds.
    void keep(ProfileFile file);

private:
    void trim();

    // Loaded files only, the most recently used first.
    std::list<ProfileFile> m_files;
    // The last missing or unreadable file asked for: read again at every use.
    ProfileFile m_uncached;
};

} // namespace orv::profile
