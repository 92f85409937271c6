// The hive page reader: a damaged store file of any content, read as the file and as its log.
#include "FuzzInput.h"

#include "platform/registry/HivePages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzzinput::bytes(data, size);
    orv::registry::pages::readRows(input);
    // The same bytes behind a first page of their own: the log's frames are read then.
    orv::registry::pages::readRows(input.left(512), input);
    return 0;
}
