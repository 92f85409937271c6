#pragma once

// What every add-on object's class does the same way: the reference count and the answer to
// QueryInterface. Built on the interfaces of AddonInterface.h without changing them, so a class
// made with it has the same interface layout as one written by hand. Plain C++, no Qt.

#include "addons/AddonInterface.h"

#include <atomic>
#include <cstring>
#include <initializer_list>

// True when iid is one of names.
inline bool AddonIidIn(const char* iid, std::initializer_list<const char*> names)
{
    if (!iid)
        return false;
    for (const char* name : names) {
        if (name && std::strcmp(iid, name) == 0)
            return true;
    }
    return false;
}

// The interfaces' AddRef and Release for one object, which starts with one reference and is
// deleted on its last Release.
template <typename... Interfaces>
class CAddonObject : public Interfaces...
{
public:
    std::uint32_t AddRef() override { return ++m_refs; }
    std::uint32_t Release() override
    {
        const std::uint32_t left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~CAddonObject() = default;

    // QueryInterface's answer: the interface asked for (with a reference added), or, when it is
    // null, ADDON_E_NOINTERFACE.
    AddonResult Answer(void** object, void* iface)
    {
        *object = iface;
        if (!iface)
            return ADDON_E_NOINTERFACE;
        AddRef();
        return ADDON_S_OK;
    }

private:
    std::atomic<std::uint32_t> m_refs{1};
};
