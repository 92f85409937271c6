// The INI/profile reader: bytes decoded as a profile file is, parsed, looked up and written back.
#include "FuzzInput.h"

#include "platform/profile/ProfileBuffer.h"
#include "platform/profile/ProfileCodec.h"
#include "platform/profile/ProfileDocument.h"

using namespace orv::profile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const DecodedText decoded = ProfileCodec::decode(fuzzinput::bytes(data, size));
    ProfileDocument document = ProfileDocument::parse(decoded.text);
    const QStringList sections = document.sectionNames();
    for (const QString& section : sections.mid(0, 8)) {
        const QStringList keys = document.keyNames(section).value_or(QStringList());
        for (const QString& key : keys.mid(0, 8)) {
            if (const auto value = document.value(section, key))
                parseProfileInteger(*value);
        }
        document.entries(section);
    }
    document.setValue(QStringLiteral("Fuzz"), QStringLiteral("Key"), QStringLiteral("value"));
    if (!sections.isEmpty())
        document.removeSection(sections.first());
    ProfileCodec::encode(document.toText(), ProfileCodec::encodingForWrite(decoded.encoding));
    return 0;
}
