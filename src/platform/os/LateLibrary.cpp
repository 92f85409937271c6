#include "LateLibrary.h"

#include <dlfcn.h>

namespace orv::os {

// The handle is never closed: the functions taken from it stay in use until the program ends.
LateLibrary::LateLibrary(const char* fileName) : m_handle(::dlopen(fileName, RTLD_NOW | RTLD_LOCAL)) {}

void* LateLibrary::symbol(const char* name) const
{
    return m_handle ? ::dlsym(m_handle, name) : nullptr;
}

} // namespace orv::os
