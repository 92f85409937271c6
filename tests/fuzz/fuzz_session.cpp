// The session's stored text: the address list split into tokens and each token unescaped.
#include "FuzzInput.h"

#include "session/SessionTokens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString stored = fuzzinput::text(data, size);
    for (const QString& token : SplitSessionTokens(stored)) {
        IsCatalogueToken(token);
        // What is written back reads the same.
        const QString address = UnescapeSessionAddress(token);
        if (UnescapeSessionAddress(EscapeSessionAddress(address)) != address)
            __builtin_trap();
    }
    return 0;
}
