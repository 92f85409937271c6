// The content filter's list file ("urlfilter.ini" and the numbered INI lists).
#include "FuzzInput.h"

#include "view/ContentFilter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzzinput::asFile(data, size, QStringLiteral("urlfilter.ini"));
    LoadNumberedList(path, QStringLiteral("UrlFilter"), QStringLiteral("url"));
    fuzzinput::forget(path);
    return 0;
}
