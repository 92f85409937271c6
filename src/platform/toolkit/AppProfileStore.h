#pragma once

#include "ProfileStore.h"

class CAppProfile;

namespace toolkit {

// The toolkit's saved state in the application's profile of the registry store.
class AppProfileStore : public ProfileStore
{
public:
    explicit AppProfileStore(const CAppProfile& profile);

    QByteArray readBinary(const QString& section, const QString& entry) const override;
    bool writeBinary(const QString& section, const QString& entry, const QByteArray& data) override;
    int readInt(const QString& section, const QString& entry, int defaultValue) const override;
    bool writeInt(const QString& section, const QString& entry, int value) override;

private:
    const CAppProfile& m_profile;
};

} // namespace toolkit
