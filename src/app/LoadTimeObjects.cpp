/*
 * Registers the two window messages by name, then makes the global named mutex in member
 * declaration order and opens it.
 */
#include "LoadTimeObjects.h"

#include "platform/framework/Messages.h"
#include "platform/os/NamedMutex.h"

LoadTimeObjects::LoadTimeObjects()
    : m_folderTreeUpdate(RegisterWindowMessage(QStringLiteral("FileTreeCtrlUpdateChange")))
    , m_mouseGesture(RegisterWindowMessage(QStringLiteral("MGMS-{5E11C944-1412-4b52-8C86-DB293CB4BE93}")))
    , m_globalMutex(std::make_unique<orv::os::NamedMutex>(QStringLiteral("{8D2F4A61-3C7E-4B95-A0D8-6E1F9C2B7A54}")))
{
    m_globalMutex->open();
}

LoadTimeObjects::~LoadTimeObjects() = default;
