// Text from outside (a download's name, a page's title) made one safe path component.
#include "FuzzInput.h"

#include "platform/os/PathNames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = fuzzinput::text(data, size);
    const QString name = orv::os::safePathComponent(text);
    if (name.contains(QLatin1Char('/')) || name == QLatin1String("..") || QFile::encodeName(name).size() > orv::os::kMaxNameBytes)
        __builtin_trap();
    orv::os::isSafePathComponent(text);
    return 0;
}
