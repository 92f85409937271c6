#pragma once

// The process-wide objects that exist before the application object and go after it, in the
// order they are made: the registered window messages and the global named mutex. (The lists,
// tables and the download engine of the subsystems are their own libraries' static objects,
// built while the program loads.)

#include "platform/Win32Types.h"

#include <memory>

namespace orv::os { class NamedMutex; }

class LoadTimeObjects
{
public:
    LoadTimeObjects();
    ~LoadTimeObjects();
    LoadTimeObjects(const LoadTimeObjects&) = delete;
    LoadTimeObjects& operator=(const LoadTimeObjects&) = delete;

    UINT folderTreeUpdateMessage() const { return m_folderTreeUpdate; }
    UINT mouseGestureMessage() const { return m_mouseGesture; }

private:
    UINT m_folderTreeUpdate = 0;
    UINT m_mouseGesture = 0;
    // Made, not owned; nothing in the program waits on it.
    std::unique_ptr<orv::os::NamedMutex> m_globalMutex;
};
