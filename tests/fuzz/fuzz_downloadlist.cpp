// A folder's download list file.
#include "FuzzInput.h"

#include "downloads/DownloadLists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzzinput::asFile(data, size, QString::fromLatin1(kDownloadListName));
    ReadDownloadList(path);
    fuzzinput::forget(path);
    return 0;
}
