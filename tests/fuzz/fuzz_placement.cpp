// The stored window placement record: any 44 bytes give a record whose rectangle is usable or empty.
#include "FuzzInput.h"

#include "session/WindowPlacement.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<WINDOWPLACEMENT> record = WINDOWPLACEMENT::fromBytes(fuzzinput::bytes(data, size));
    if (!record)
        return 0;
    const QRect normal = record->normalRect();
    if (!normal.isEmpty() && (normal.width() <= 0 || normal.height() <= 0))
        __builtin_trap();
    record->toBytes();
    return 0;
}
