// Text typed into the address box: the decision what to open, with a search engine or two.
#include "FuzzInput.h"

#include "navigation/AddressEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = fuzzinput::text(data, size);
    static const QList<AddressSearchEngine> engines = {
        {QStringLiteral("g"), QStringLiteral("http://127.0.0.1/search?q=%s")},
        {QStringLiteral("w"), QStringLiteral("http://127.0.0.1/wiki/%s/%s")},
    };
    ResolveAddressEnter(text, engines);
    FillSearchAddress(QStringLiteral("http://127.0.0.1/?q=%s"), text);
    return 0;
}
