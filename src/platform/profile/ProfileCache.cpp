#include "ProfileCache.h"

#include <algorithm>

namespace orv::profile {

namespace {

// What stays parsed: a walk over many small files (the favourites' shortcuts) keeps only the
// last of them, and a few large lists stay. A parsed file takes about fifteen times its bytes.
constexpr size_t kMaxFiles = 16;
constexpr qsizetype kMaxBytes = 1024 * 1024;

} // namespace

const ProfileFile& ProfileCache::current(const QString& path)
{
    const auto found = std::find_if(m_files.begin(), m_files.end(),
                                    [&](const ProfileFile& file) { return file.path() == path; });
    if (found == m_files.end()) {
        ProfileFile file = ProfileFile::load(path);
        if (file.state() != ProfileFile::State::Loaded) {
            m_uncached = std::move(file);
            return m_uncached;
        }
        m_files.push_front(std::move(file));
    } else {
        m_files.splice(m_files.begin(), m_files, found);
        m_files.front().refresh();
        if (m_files.front().state() != ProfileFile::State::Loaded) {
            m_uncached = std::move(m_files.front());
            m_files.pop_front();
            return m_uncached;
        }
    }
    trim();
    return m_files.front();
}

void ProfileCache::keep(ProfileFile file)
{
    m_files.remove_if([&](const ProfileFile& kept) { return kept.path() == file.path(); });
    if (file.state() != ProfileFile::State::Loaded)
        return;
    m_files.push_front(std::move(file));
    trim();
}

// The file in front, just used, always stays.
void ProfileCache::trim()
{
    qsizetype bytes = 0;
    for (const ProfileFile& file : m_files)
        bytes += file.byteCount();
    while (m_files.size() > 1 && (m_files.size() > kMaxFiles || bytes > kMaxBytes)) {
        bytes -= m_files.back().byteCount();
        m_files.pop_back();
    }
}

} // namespace orv::profile
