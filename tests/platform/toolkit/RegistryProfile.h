#pragma once

#include "platform/toolkit/AppProfileStore.h"
#include "platform/registry/AppProfile.h"

#include <QUuid>

// The toolkit's state kept in the registry store of the test process, under a key of its own
// for each fixture, so cases never see each other's values.
struct RegistryProfile
{
    CAppProfile profile = makeProfile();
    orv::toolkit::AppProfileStore store{profile};

    static CAppProfile makeProfile()
    {
        CAppProfile made(QStringLiteral("Orvella"));
        made.SetRegistryKey(QStringLiteral("ToolkitTest\\") + QUuid::createUuid().toString(QUuid::Id128));
        return made;
    }
};
