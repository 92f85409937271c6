#pragma once

// A class the tests serve in-process, handed to the program by SetAddonClassResolver: its class
// object lives as long as the test and makes a new T for each instance asked for.

#include "addons/AddonObject.h"

#include <QByteArray>

namespace orvtest {

template <typename T>
class InProcessFactory final : public IAddonClassFactory
{
public:
    AddonResult QueryInterface(const char* iid, void** object) override
    {
        *object = this;
        return AddonIidIn(iid, {IID_IAddonClassFactory}) ? ADDON_S_OK : ADDON_E_NOINTERFACE;
    }
    // Not counted: the object is static.
    std::uint32_t AddRef() override { return 2; }
    std::uint32_t Release() override { return 1; }
    AddonResult CreateInstance(IAddonUnknown*, const char* iid, void** object) override
    {
        auto* made = new T;
        const AddonResult result = made->QueryInterface(iid, object);
        made->Release();
        return result;
    }
    AddonResult LockServer(bool) override { return ADDON_S_OK; }
};

// The resolver's answer when only the class wanted is served, by T's objects.
template <typename T>
AddonResult resolveInProcess(const char* wanted, const char* clsid, const char* iid, void** object)
{
    static InProcessFactory<T> factory;
    if (qstrcmp(clsid, wanted) != 0) {
        *object = nullptr;
        return ADDON_E_CLASSNOTAVAILABLE;
    }
    return factory.QueryInterface(iid, object);
}

} // namespace orvtest
