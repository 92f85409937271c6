/*
 * Adapts the copy of the CAppProfile it holds to the ProfileStore interface, forwarding each
 * binary or integer read and write to the profile's calls and turning their results into
 * QByteArray, int and bool.
 */
#include "AppProfileStore.h"

#include "platform/registry/AppProfile.h"

namespace orv::toolkit {

AppProfileStore::AppProfileStore(const CAppProfile& profile)
    : m_profile(profile)
{
}

QByteArray AppProfileStore::readBinary(const QString& section, const QString& entry) const
{
    QByteArray data;
    // A failed read gives an empty array, so callers cannot tell a missing entry from an empty
    // stored one.
    if (!m_profile.GetProfileBinary(section, entry, &data))
        return {};
    return data;
}

bool AppProfileStore::writeBinary(const QString& section, const QString& entry, const QByteArray& data)
{
    return m_profile.WriteProfileBinary(section, entry, data) != FALSE;
}

int AppProfileStore::readInt(const QString& section, const QString& entry, int defaultValue) const
{
    return int(m_profile.GetProfileInt(section, entry, defaultValue));
}

bool AppProfileStore::writeInt(const QString& section, const QString& entry, int value)
{
    return m_profile.WriteProfileInt(section, entry, value) != FALSE;
}

} // namespace orv::toolkit
