// Feed conversion: a downloaded feed turned into the pane's HTML, and its text decoding alone.
#include "FuzzInput.h"

#include "navigation/Feeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content = fuzzinput::bytes(data, size);
    QString title;
    FeedToHtml(content, &title);
    DecodeFeedText(QString::fromUtf8(content));
    LooksLikeFeedPage(QString::fromUtf8(content));
    return 0;
}
