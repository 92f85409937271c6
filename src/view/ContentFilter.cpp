#include "ContentFilter.h"

#include "UrlFilterMatcher.h"

#include "platform/inet/InetState.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/PrivateFiles.h"
#include "platform/os/ReadableFiles.h"
#include "platform/os/SharedList.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/webcontrol/WebProfile.h"
#include "system/FolderHelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <cstring>
#include <optional>

QStringList g_UrlFilterList;

namespace {

const QString kFilterSection = QStringLiteral("Filter");
const QString kFilterKey = QStringLiteral("url");
const QString kFilterFile = QStringLiteral("urlfilter.ini");
// The reader's buffer: 100 characters with the terminator.
constexpr DWORD kValueBuffer = 100;

constexpr unsigned char kGif[kBlockedImageSize] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0x00,
    0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C,
    0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x01, 0x44, 0x00, 0x3B};

// Files whose list could not be read: their entries are unknown, so they are not replaced.
QSet<QString>& unreadableLists()
{
    static QSet<QString> files;
    return files;
}

QString listKey(const QString& fileName)
{
    return QFileInfo(fileName).absoluteFilePath();
}

CFilterContent* g_registeredFilter = nullptr;

// The sink of one request seen by the request filter: it only needs to know the answer came.
class VerdictSink : public CProtocolSink
{
public:
    void ReportData(DWORD, ULONG, ULONG) override { dataReported = true; }
    void ReportResult(HRESULT, DWORD, const QString&) override {}
    bool dataReported = false;
};

QUrl blockedImageUrl()
{
    return QUrl(QString::fromLatin1(kContentFilterScheme) + QStringLiteral(":blocked.gif"));
}

bool leavesTheProcess(const QString& scheme)
{
    static const QStringList network = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp"),
                                        QStringLiteral("ws"), QStringLiteral("wss")};
    return network.contains(scheme);
}

} // namespace

bool FileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

namespace {

// The entries of the file; none when it is missing, nothing when it cannot be read.
std::optional<QStringList> readNumberedList(const QString& fileName, const QString& section, const QString& keyPrefix)
{
    QStringList entries;
    if (FileExists(fileName)) {
        QFile probe(fileName);
        if (QString why; !orv::os::openForReading(probe, &why)) {
            qWarning("The list %s could not be read: %s", qPrintable(fileName), qPrintable(why));
            return std::nullopt;
        }
    }
    for (int n = 0;; ++n) {
        QString value;
        const DWORD count = GetPrivateProfileString(section, keyPrefix + QString::number(n), QString(), &value,
                                                    kValueBuffer, fileName);
        if (count == 0)
            break;
        entries.append(value);
    }
    return entries;
}

// Each list as this copy last read or wrote it, by file.
QHash<QString, QStringList>& storedLists()
{
    static QHash<QString, QStringList> lists;
    return lists;
}

} // namespace

QStringList LoadNumberedList(const QString& fileName, const QString& section, const QString& keyPrefix)
{
    const std::optional<QStringList> entries = readNumberedList(fileName, section, keyPrefix);
    if (!entries) {
        unreadableLists().insert(listKey(fileName));
        return {};
    }
    unreadableLists().remove(listKey(fileName));
    storedLists().insert(listKey(fileName), *entries);
    return *entries;
}

BOOL SaveNumberedList(const QString& fileName, const QString& section, const QString& keyPrefix,
                      const QStringList& entries)
{
    if (fileName.isEmpty())
        return FALSE;
    if (unreadableLists().contains(listKey(fileName))) {
        qWarning("The list %s was not read at start and is left as it is", qPrintable(fileName));
        return FALSE;
    }
    // A value is one line of the file: an entry that holds line breaks is kept as its lines,
    // one entry each, and keeps no other entry out.
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
    QStringList lines;
    for (const QString& entry : entries)
        lines.append(entry.split(lineBreak, Qt::SkipEmptyParts));
    // Other copies keep the same list: the entries this copy added, removed or moved since it
    // last read or wrote the file are made in the list as the file holds it now.
    const orv::os::SharedListLock lock(listKey(fileName));
    const std::optional<QStringList> theirs = readNumberedList(fileName, section, keyPrefix);
    if (!theirs)
        return FALSE;
    const auto stored = storedLists().constFind(listKey(fileName));
    const QStringList merged = stored == storedLists().constEnd()
                                   ? lines
                                   : orv::os::mergeListChange(*stored, lines, *theirs, [](const QString& entry) {
                                         // An entry reads back cut to what the reader takes.
                                         return entry.left(int(kValueBuffer) - 1);
                                     });
    // The whole file anew (no other section or stale key survives), written in one step.
    QByteArray text = '[' + section.toUtf8() + "]\r\n";
    for (int i = 0; i < merged.size(); ++i)
        text += (keyPrefix + QString::number(i)).toUtf8() + '=' + ProfileValueKeptWhole(merged.at(i)).toUtf8() + "\r\n";
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QFileInfo::exists(folder) && !orv::os::ensurePrivateFolder(folder))
        return FALSE;
    QString error;
    if (!orv::os::writeFileAtomically(fileName, text, &error)) {
        qWarning("The list %s could not be written: %s", qPrintable(fileName), qPrintable(error));
        return FALSE;
    }
    storedLists().insert(listKey(fileName), lines);
    return TRUE;
}

void LoadUrlFilterList()
{
    const QString folder = GetConfigFolder();
    if (folder.isEmpty())
        return;
    g_UrlFilterList.append(LoadNumberedList(folder + kFilterFile, kFilterSection, kFilterKey));
    // A long list is built while the window is made, so that the first page finds it ready.
    CurrentUrlFilterMatcher();
}

BOOL SaveUrlFilterList()
{
    const QString folder = GetConfigFolder();
    if (folder.isEmpty())
        return FALSE;
    return SaveNumberedList(folder + kFilterFile, kFilterSection, kFilterKey, g_UrlFilterList);
}

QByteArray BlockedImage()
{
    return QByteArray(reinterpret_cast<const char*>(kGif), kBlockedImageSize);
}

HRESULT CFilterContent::Start(const QString& address, CProtocolSink* sink)
{
    if (!sink)
        return INET_E_USE_DEFAULT_PROTOCOLHANDLER;
    if (CurrentUrlFilterMatcher()->FirstMatch(address) < 0)
        return INET_E_USE_DEFAULT_PROTOCOLHANDLER;
    sink->ReportData(BSCF_FIRSTDATANOTIFICATION, kBlockedImageSize, kBlockedImageSize);
    sink->ReportResult(S_OK, 0, QString());
    return S_OK;
}

HRESULT CFilterContent::Read(BYTE* buffer, ULONG size, ULONG* read)
{
    ULONG count = 0;
    if (buffer && size >= ULONG(kBlockedImageSize)) {
        std::memcpy(buffer, kGif, kBlockedImageSize);
        count = kBlockedImageSize;
    }
    if (read)
        *read = count;
    return S_FALSE;
}

void RegisterContentFilterScheme()
{
    orv::webcontrol::RegisterInternalSchemes({QByteArray(kContentFilterScheme)});
}

void RegisterContentFilter(CFilterContent* filter)
{
    using namespace orv::webcontrol;
    if (!filter)
        return;
    g_registeredFilter = filter;
    // The profile is made with the first page; the filter joins it then.
    WebProfile::whenCreated([](WebProfile& profile) {
        profile.installSchemeHandler(kContentFilterScheme, [](const QUrl& url) {
            SchemeReply reply;
            if (!g_registeredFilter || url != blockedImageUrl())
                return reply;
            QByteArray data(kBlockedImageSize, '\0');
            ULONG read = 0;
            g_registeredFilter->Read(reinterpret_cast<BYTE*>(data.data()), ULONG(data.size()), &read);
            data.truncate(qsizetype(read));
            reply.found = true;
            reply.mimeType = "image/gif";
            reply.data = data;
            return reply;
        });
        profile.setRequestFilter(&ContentFilterVerdict);
    });
}

void UnregisterContentFilter(CFilterContent* filter)
{
    if (!filter || filter != g_registeredFilter)
        return;
    g_registeredFilter = nullptr;
    orv::webcontrol::WebProfile::whenCreated([](orv::webcontrol::WebProfile& profile) { profile.setRequestFilter({}); });
}

orv::webcontrol::RequestVerdict ContentFilterVerdict(const orv::webcontrol::ResourceRequest& request)
{
    using orv::webcontrol::RequestVerdict;
    RequestVerdict verdict;
    const QString scheme = request.url.scheme();
    if (orv::inet::isWorkingOffline() && leavesTheProcess(scheme)) {
        verdict.action = RequestVerdict::Block;
        return verdict;
    }
    // Only "http" is filtered: the original filter stood in for that scheme alone.
    if (!g_registeredFilter || scheme != QLatin1String("http"))
        return verdict;
    VerdictSink sink;
    if (g_registeredFilter->Start(QString::fromUtf8(request.url.toEncoded()), &sink) == S_OK) {
        // A page itself is refused, so that its tab can say the filter blocked it; the image
        // stands in for what a page holds (as a 1 by 1 picture for a whole tab, it said nothing).
        if (request.type == orv::webcontrol::ResourceType::MainFrame) {
            verdict.action = RequestVerdict::Block;
            return verdict;
        }
        verdict.action = RequestVerdict::Redirect;
        verdict.redirectUrl = blockedImageUrl();
    }
    return verdict;
}
