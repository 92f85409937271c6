#pragma once

#include "ProfileStore.h"

#include "platform/registry/AppProfile.h"

namespace orv::toolkit {

// The toolkit's saved state in the application's profile of the registry store.
class AppProfileStore : public ProfileStore
{
public:
    // Keeps a copy of the profile's registry key and name as they are now.
    explicit AppProfileStore(const CAppProfile& profile);

    QByteArray readBinary(const QString& section, const QString& entry) const override;
    bool writeBinary(const QString& section, const QString& entry, const QByteArray& data) override;
    int readInt(const QString& section, const QString& entry, int defaultValue) const override;
    bool writeInt(const QString& section, const QString& entry, int value) override;

private:
    CAppProfile m_profile;
};

} // namespace orv::toolkit
