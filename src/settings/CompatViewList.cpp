/*
 * Keeps a list of site domains in a registry binary value with a fixed blob header followed by one
 * record per domain. Each record is a fixed entry header, a 16-bit little-endian character count
 * and the UTF-16LE characters. Loading reads the current user's key, falling back to the
 * machine's, and notes whether the value was read whole. Add and Remove reload the list, edit it
 * and write it back to the user's key (created when needed) and to the machine's write path when
 * that key opens. Domains are compared without regard to case.
 */
#include "CompatViewList.h"

#include "system/RegistryKey.h"
#include "platform/registry/RegistryValues.h"

#include <QtEndian>

namespace {

const QString UserKeyPath =
    QStringLiteral("Software\\Microsoft\\Internet Explorer\\BrowserEmulation\\ClearableListData");
const QString MachineWriteKeyPath =
    QStringLiteral("Software\\Wow6432Node\\Microsoft\\Internet Explorer\\BrowserEmulation\\ClearableListData");
const QString ValueName = QStringLiteral("UserFilter");

constexpr uchar BlobHeader[24] = {0x41, 0x1F, 0x00, 0x00, 0x53, 0x08, 0xAD, 0xBA, 0x04, 0x00, 0x00, 0x00,
                                  0x9A, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00};
constexpr uchar EntryHeader[16] = {0x0C, 0x00, 0x00, 0x00, 0xA0, 0xDA, 0x61, 0x25,
                                   0x4F, 0xB3, 0xCC, 0x01, 0x01, 0x00, 0x00, 0x00};
// Bytes taken by each entry's character count.
constexpr qsizetype CountSize = 2;

// What a load found: the list, and whether the stored value may be rewritten from it.
struct LoadedList
{
    QStringList domains;
    // Stays true when the value is absent, so the first Add may create it.
    bool rewritable = true;
};

LoadedList readList(CRegistryKey& key)
{
    LoadedList result;
    if (!key.ValueExists(ValueName))
        return result;
    QByteArray buffer(qsizetype(CompatViewBlob::BufferSize), '\0');
    const DWORD read = key.ReadBinary(ValueName, reinterpret_cast<BYTE*>(buffer.data()), CompatViewBlob::BufferSize);
    // A value too large for the buffer, or one that cannot be read, reads as no entries; its
    // entries are not known, so it must not be replaced.
    DWORD storedSize = 0;
    // Example: a stored value of 12000 bytes exceeds the BufferSize of 10240 and is not
    // rewritable, while a stored value of 0 bytes is rewritable even though nothing was read.
    result.rewritable =
        RegQueryValueEx(key.GetKey(), ValueName, nullptr, nullptr, nullptr, &storedSize) == ERROR_SUCCESS
        && storedSize <= CompatViewBlob::BufferSize && (read > 0 || storedSize == 0);
    // read is the byte count that ReadBinary reported, so parse sees only those bytes and not the
    // buffer's unused zeros.
    buffer.truncate(qsizetype(read));
    result.domains = CompatViewBlob::parse(buffer);
    return result;
}

LoadedList loadList()
{
    CRegistryKey key;
    if (key.Open(HKEY_CURRENT_USER, UserKeyPath, KEY_READ))
        return readList(key);
    // The machine's key is read only when the user's key cannot be opened; it is read at
    // UserKeyPath, while writes go to MachineWriteKeyPath.
    if (key.Open(HKEY_LOCAL_MACHINE, UserKeyPath, KEY_READ))
        return readList(key);
    return {};
}

void writeList(CRegistryKey& key, const QByteArray& blob)
{
    orv::registry::values::writeBinary(key.GetKey(), ValueName, blob);
}

void storeList(const QStringList& domains)
{
    const QByteArray blob = CompatViewBlob::build(domains);
    // An empty blob means the list would exceed BufferSize, so nothing is written and the stored
    // list stays as it is.
    if (blob.isEmpty())
        return;
    // No system browser makes the user's key here, so the first write makes it; without it the
    // list would never be kept. The machine's key is still only written where it exists.
    CRegistryKey user;
    if (user.Create(HKEY_CURRENT_USER, UserKeyPath, QString(), REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, nullptr))
        writeList(user, blob);
    CRegistryKey machine;
    if (machine.Open(HKEY_LOCAL_MACHINE, MachineWriteKeyPath, KEY_WRITE))
        writeList(machine, blob);
}

} // namespace

namespace CompatViewBlob {

QStringList parse(const QByteArray& data)
{
    QStringList domains;
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    // Records begin after the blob header, and each pass skips the entry header before reading the
    // count. Example: the first count is read at 24 + 16 = 40, and its characters start at 42.
    qsizetype offset = sizeof BlobHeader;
    for (int entry = 0; entry < MaxEntries; ++entry) {
        offset += sizeof EntryHeader;
        if (offset + CountSize > data.size())
            break;
        const qsizetype count = qFromLittleEndian<quint16>(bytes + offset);
        const qsizetype charsAt = offset + CountSize;
        // The characters must lie within the bytes read, never in the rest of the buffer.
        if (count == 0 || charsAt + 2 * count > data.size())
            break;
        QString domain(count, Qt::Uninitialized);
        for (qsizetype i = 0; i < count; ++i)
            domain[i] = QChar(qFromLittleEndian<quint16>(bytes + charsAt + 2 * i));
        domains.append(domain);
        // The next record begins right after these characters; at most MaxEntries records are
        // read.
        offset = charsAt + 2 * count;
    }
    return domains;
}

QByteArray build(const QStringList& domains)
{
    QByteArray blob(reinterpret_cast<const char*>(BlobHeader), sizeof BlobHeader);
    for (const QString& domain : domains) {
        blob.append(reinterpret_cast<const char*>(EntryHeader), sizeof EntryHeader);
        uchar count[CountSize];
        // The count is the number of UTF-16 units, as QString::size counts them.
        qToLittleEndian<quint16>(quint16(domain.size()), count);
        blob.append(reinterpret_cast<const char*>(count), CountSize);
        for (QChar c : domain) {
            uchar unit[2];
            qToLittleEndian<quint16>(c.unicode(), unit);
            blob.append(reinterpret_cast<const char*>(unit), 2);
        }
        // The size is checked after each entry, so a list that outgrows the limit gives an empty
        // blob rather than a cut one.
        if (blob.size() > qsizetype(BufferSize))
            return {};
    }
    return blob;
}

} // namespace CompatViewBlob

QStringList LoadCompatViewList()
{
    return loadList().domains;
}

BOOL IsCompatViewSite(QString address)
{
    // The address is first reduced to its domain, and the list is read from the registry again on
    // every call.
    const QString domain = GetCompatViewDomain(std::move(address));
    const QStringList domains = LoadCompatViewList();
    for (const QString& listed : domains) {
        if (listed.compare(domain, Qt::CaseInsensitive) == 0)
            return TRUE;
    }
    return FALSE;
}

void AddCompatViewSite(QString address)
{
    const QString domain = GetCompatViewDomain(std::move(address));
    // A domain already listed under any case is not added a second time.
    if (IsCompatViewSite(domain))
        return;
    LoadedList list = loadList();
    // A value that was not read whole is left as it is instead of being replaced by the shorter
    // list that was parsed.
    if (!list.rewritable)
        return;
    list.domains.append(domain);
    storeList(list.domains);
}

void RemoveCompatViewSite(QString address)
{
    const QString domain = GetCompatViewDomain(std::move(address));
    if (!IsCompatViewSite(domain))
        return;
    LoadedList list = loadList();
    if (!list.rewritable)
        return;
    // Only the first case-insensitive match is removed.
    for (qsizetype i = 0; i < list.domains.size(); ++i) {
        if (list.domains.at(i).compare(domain, Qt::CaseInsensitive) == 0) {
            list.domains.removeAt(i);
            break;
        }
    }
    storeList(list.domains);
}

void ClearCompatViewList()
{
    CRegistryKey key;
    // Only the current user's key is cleared; the machine's value is left untouched.
    if (!key.Open(HKEY_CURRENT_USER, UserKeyPath, KEY_READ | KEY_WRITE))
        return;
    if (!key.ValueExists(ValueName))
        return;
    // The value becomes a single zero byte, which parse reads as no entries because it is shorter
    // than the headers.
    orv::registry::values::writeBinary(key.GetKey(), ValueName, QByteArray(1, '\0'));
}

QString GetCompatViewDomain(QString address)
{
    for (const char* prefix : {"http://", "https://", "www.", "WWW."})
        address.remove(QLatin1String(prefix), Qt::CaseSensitive);
    // An address of three characters or fewer keeps any "/" it has.
    if (address.size() > 3) {
        const qsizetype slash = address.indexOf(QLatin1Char('/'));
        if (slash >= 0)
            address.truncate(slash);
    }
    return address;
}
