/*
 * Reads, merges and writes the add-on configuration: global switches and, per add-on, disabled and
 * deleted flags, kind, toolbar width and position. LoadAddonConfig parses the file into
 * g_AddonConfigs, then applyChoices copies those records onto the installed add-ons in
 * g_AddonItems, disables the add-on named in a leftover loading marker, and applyBlockedList marks
 * add-ons listed beside the program. SaveAddonConfig formats the current state and merges it
 * three-way with the text this process last read or wrote and the file now on disk, so copies
 * sharing the file keep each other's changes. WriteAddonLoadMarker writes the marker and, given
 * null, removes it.
 */
#include "AddonConfig.h"

#include "Addons.h"
#include "NewAddons.h"
#include "system/PreferencesPaths.h"

#include "platform/framework/MessageBox.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/KnownFolders.h"
#include "platform/os/PathNames.h"
#include "platform/os/PrivateFiles.h"
#include "platform/os/ReadableFiles.h"
#include "platform/os/SharedList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cstdlib>

// Owns every record read from the file or added by RecordConfig; ParseAddonConfig and
// LoadAddonConfig clear it.
std::vector<std::unique_ptr<CAddonConfig>> g_AddonConfigs;

namespace {

// A class id in braces, as readAddonLine checks it.
constexpr int kClsidLength = 38;
// No more add-on lines than this are read from the file or the blocked list.
constexpr int kMaxAddonLines = 5001;
constexpr int kDefaultToolbarWidth = 800;

const QLatin1String kClosingTag("</Orvella>");

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The theme digit: its value when within 0..6 (the paint themes), else -1 and the default stays.
int themeDigit(const QByteArray& line, int index)
{
    if (index >= line.size() || !isDigit(line[index]))
        return -1;
    const int value = line[index] - '0';
    return value <= 6 ? value : -1;
}

// A switch that is on unless its character is "0" (or on only when it is "1"). A line too short to
// hold the character leaves the switch as it was.
void readFlag(const QByteArray& line, int index, char decisive, bool* flag)
{
    if (index >= line.size())
        return;
    *flag = decisive == '0' ? line[index] != '0' : line[index] == '1';
}

// Example: "<CONSTS104011/>" puts '1' at 7 (start-up on), '0' at 8 (new-add-on prompt off), '4' at
// 9 (theme 4), '0' at 10, '1' at 11 and '1' at 12 (add-ons enabled), the layout FormatAddonConfig
// writes.
void readSwitches(const QByteArray& line)
{
    readFlag(line, 7, '0', &bShowStartup);
    readFlag(line, 8, '1', &bPromptNewAddons);
    const int theme = themeDigit(line, 9);
    if (theme >= 0)
        iTheme = theme;
    readFlag(line, 10, '0', &bPromptUnstableAddons);
    readFlag(line, 11, '0', &bShowAddonsLoading);
    readFlag(line, 12, '1', &bAddonsEnabled);
}

// One decimal number as "%ld" reads it: blanks, a sign, digits.
bool readNumber(const QByteArray& text, qsizetype* pos, long* value)
{
    qsizetype i = *pos;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    const qsizetype digits = i;
    long number = 0;
    // Digits stop counting once the number reaches 100000000, so at most nine count. Example:
    // "12345678901" reads 123456789 and the rest is skipped.
    while (i < text.size() && isDigit(text[i]) && number < 100000000)
        number = number * 10 + (text[i++] - '0');
    // A lone sign or no digit fails and leaves *pos and *value as they were.
    if (i == digits)
        return false;
    while (i < text.size() && isDigit(text[i]))
        ++i; // too long to matter: kept at its cap
    *value = negative ? -number : number;
    *pos = i;
    return true;
}

enum class LineRead { Added, Skipped, Incorrect };

// The layout is a '<', the class id, three digits (disabled, deleted, kind), then optional width
// and position. A malformed id or digits is skipped silently; only a negative width or position is
// Incorrect, which leads to the alert and exit in readConfigFile.
LineRead readAddonLine(const QByteArray& line)
{
    const QByteArray text = line.trimmed();
    if (text.size() < 1 + kClsidLength + 3)
        return LineRead::Skipped;
    const QByteArray clsid = text.mid(1, kClsidLength);
    // The first '}' must be the last character, so no brace can appear inside the id.
    if (clsid.front() != '{' || clsid.back() != '}' || clsid.indexOf('}') != kClsidLength - 1)
        return LineRead::Skipped;
    const qsizetype fields = 1 + kClsidLength;
    if (!isDigit(text[fields]) || !isDigit(text[fields + 1]) || !isDigit(text[fields + 2]))
        return LineRead::Skipped;

    auto config = std::make_unique<CAddonConfig>();
    config->m_strClsid = QString::fromLatin1(clsid);
    config->m_bDisabled = text[fields] == '1';
    config->m_bDeleted = text[fields + 1] == '1';
    config->m_nType = text[fields + 2] - '0';
    qsizetype pos = fields + 3;
    long width = 0;
    long position = 0;
    // Both numbers must be read; with only one, the line takes the defaults.
    if (readNumber(text, &pos, &width) && readNumber(text, &pos, &position)) {
        if (width < 0 || position < 0)
            return LineRead::Incorrect;
        config->m_nToolbarWidth = int(width);
        config->m_nToolbarPos = int(position);
    } else {
        config->m_nToolbarWidth = kDefaultToolbarWidth;
        config->m_nToolbarPos = 0;
    }
    g_AddonConfigs.push_back(std::move(config));
    return LineRead::Added;
}

char flagDigit(bool flag)
{
    return flag ? '1' : '0';
}

QString configPath()
{
    return GetUserConfigPath();
}

QString markerPath()
{
    // Computed once, so it stays the same for the process's life; empty when there is no
    // configuration path.
    static const QString path = configPath().isEmpty() ? QString() : orv::os::resolvePath(configPath()) + "$$$";
    return path;
}

void readConfigFile(QFile& file);

// The first 38 characters of the marker's first line; empty when there is no marker.
QString readMarkerClsid()
{
    QFile marker(markerPath());
    if (markerPath().isEmpty() || !orv::os::openForReading(marker))
        return {};
    // Only the first 38 characters count; the title written after the id is ignored here.
    const QByteArray line = marker.readLine(4045);
    return QString::fromLatin1(line.left(kClsidLength));
}

// A matched record gives the item its choices; an unmatched item is new and goes after the highest
// position held by any item at that moment, so new items get consecutive positions (highest 4: the
// next gets 5, then 6). The marker's add-on is disabled in its record too, so the next save keeps
// it.
void applyChoices(const QString& markerClsid)
{
    for (const auto& item : g_AddonItems) {
        CAddonConfig* config = FindAddonConfig(item->m_strClsid, item->m_nType);
        if (config) {
            item->m_bDisabled = config->m_bDisabled;
            item->m_bDeleted = config->m_bDeleted;
            item->m_nToolbarWidth = config->m_nToolbarWidth;
            item->m_nToolbarPos = config->m_nToolbarPos;
            item->m_bNew = 0;
        } else {
            int last = 0;
            for (const auto& other : g_AddonItems)
                last = std::max(last, other->m_nToolbarPos);
            item->m_bDeleted = 0;
            item->m_bNew = 1;
            item->m_nToolbarWidth = kDefaultToolbarWidth;
            item->m_nToolbarPos = last + 1;
        }
        if (!markerClsid.isEmpty() && item->m_strClsid == markerClsid) {
            // Its creation never returned last time.
            item->m_bDisabled = 1;
            if (config)
                config->m_bDisabled = 1;
        }
    }
}

void applyBlockedList()
{
    QFile list(AddonBlockedListPath());
    if (!orv::os::openForReading(list))
        return;
    // Each line is read up to 255 bytes and only its first 38 characters are compared; shorter
    // lines are skipped. Blocking is only set here, never cleared.
    for (int n = 0; n < kMaxAddonLines && !list.atEnd(); ++n) {
        const QByteArray line = list.readLine(256).trimmed();
        if (line.size() < kClsidLength)
            continue;
        const QString clsid = QString::fromLatin1(line.left(kClsidLength));
        for (const auto& item : g_AddonItems) {
            if (item->m_strClsid == clsid) {
                item->m_bBlocked = 1;
                break;
            }
        }
    }
}

} // namespace

AddonConfigRead ParseAddonConfig(const QByteArray& content)
{
    g_AddonConfigs.clear();
    QList<QByteArray> lines = content.split('\n');
    if (content.endsWith('\n'))
        lines.removeLast();
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    if (!lines.isEmpty())
        readSwitches(lines[0]);

    bool incorrect = false;
    const qsizetype end = std::min<qsizetype>(lines.size(), 2 + kMaxAddonLines);
    for (qsizetype i = 2; i < end; ++i) {
        if (lines[i] == kClosingTag)
            break;
        if (readAddonLine(lines[i]) == LineRead::Incorrect)
            incorrect = true;
    }
    return incorrect ? AddonConfigRead::Incorrect : AddonConfigRead::Read;
}

QByteArray FormatAddonConfig()
{
    QByteArray out = "<CONSTS";
    out += flagDigit(bShowStartup);
    out += flagDigit(bPromptNewAddons);
    // Clamped so the theme is always one digit, as themeDigit reads it.
    out += char('0' + std::clamp(iTheme, 0, 6));
    out += flagDigit(bPromptUnstableAddons);
    out += flagDigit(bShowAddonsLoading);
    out += flagDigit(bAddonsEnabled);
    out += "/>\r\n<Orvella>\r\n";
    const auto line = [&out](const QString& clsid, BOOL disabled, BOOL deleted, int type, int width, int pos) {
        out += '<';
        out += clsid.toLatin1();
        out += flagDigit(disabled);
        out += flagDigit(deleted);
        out += QByteArray::number(type) + ' ' + QByteArray::number(width) + ' ' + QByteArray::number(pos) + " />\r\n";
    };
    // Only recorded add-ons are written, in record order; an installed item without a record, or
    // still marked new, is left out.
    for (const auto& config : g_AddonConfigs) {
        CAddonItem* item = FindAddonItem(config->m_strClsid, config->m_nType);
        if (!item) {
            // No longer installed: the choice survives until the add-on returns.
            line(config->m_strClsid, config->m_bDisabled, config->m_bDeleted, config->m_nType, config->m_nToolbarWidth,
                 config->m_nToolbarPos);
            continue;
        }
        // Non-toolbar kinds are written with width 0, and the width is zeroed in both the item and
        // the record.
        if (item->m_nType != ADDON_TOOLBAR) {
            item->m_nToolbarWidth = 0;
            config->m_nToolbarWidth = 0;
        }
        if (item->m_bNew)
            continue;
        line(item->m_strClsid, item->m_bDisabled, item->m_bDeleted, item->m_nType, item->m_nToolbarWidth,
             item->m_nToolbarPos);
    }
    out += "</Orvella>\r\n";
    return out;
}

namespace {

// The file as this copy last read or wrote it; empty when there was none.
QByteArray& storedConfig()
{
    // The base of the three-way merge in SaveAddonConfig.
    static QByteArray text;
    return text;
}

// A configuration text as its switches and its add-on lines.
struct ConfigParts
{
    QByteArray switches;
    QList<QByteArray> lines;
};

ConfigParts configParts(const QByteArray& text)
{
    // The line after the switches is skipped, and lines stop at the closing tag.
    ConfigParts parts;
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    if (lines.isEmpty())
        return parts;
    parts.switches = lines.takeFirst();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i] == kClosingTag)
            break;
        parts.lines.append(lines[i]);
    }
    return parts;
}

// An add-on line is its class id and kind; its flags, width and position change.
QByteArray lineKey(const QByteArray& line)
{
    // Example: "<{id}011 800 3 />" gives "<{id} 1", so two lines for one add-on match whatever
    // their flags, width or position.
    const qsizetype kind = 1 + kClsidLength + 2;
    const qsizetype space = line.indexOf(' ', kind);
    return line.left(1 + kClsidLength) + ' ' + line.mid(kind, space < 0 ? -1 : space - kind);
}

// The text to write: theirs with what this copy changed from base to mine, switch by switch and
// add-on line by add-on line.
QByteArray mergeConfig(const QByteArray& base, const QByteArray& mine, const QByteArray& theirs)
{
    const ConfigParts baseParts = configParts(base);
    const ConfigParts mineParts = configParts(mine);
    const ConfigParts theirParts = configParts(theirs);
    // Each switch character this copy changed since base keeps its value; the rest take theirs.
    // Example: mine cleared position 7 and theirs cleared position 12: both zeros are kept.
    // Characters past the end of theirs keep mine.
    QByteArray switches = mineParts.switches;
    for (qsizetype i = 0; i < switches.size() && i < theirParts.switches.size(); ++i) {
        const bool changedHere = i >= baseParts.switches.size() || baseParts.switches[i] != switches[i];
        if (!changedHere)
            switches[i] = theirParts.switches[i];
    }
    QByteArray out = switches + "\r\n<Orvella>\r\n";
    for (const QByteArray& line : orv::os::mergeListChange(baseParts.lines, mineParts.lines, theirParts.lines, lineKey))
        out += line + "\r\n";
    out += "</Orvella>\r\n";
    return out;
}

} // namespace

void LoadAddonConfig()
{
    g_AddonConfigs.clear();
    storedConfig().clear();
    const QString path = configPath();
    QFile file(path.isEmpty() ? QString() : orv::os::resolvePath(path));
    // A missing path or a file that cannot be opened counts as the first run.
    const bool firstRun = path.isEmpty() || !orv::os::openForReading(file);
    if (firstRun) {
        // The first run: every add-on found is recorded, enabled and not deleted.
        for (size_t i = 0; i < g_AddonItems.size(); ++i) {
            CAddonItem& item = *g_AddonItems[i];
            if (!item.m_bNew)
                continue;
            // First-run entries get width 300 and their index as position; RecordConfig then
            // clears their new mark.
            item.m_nToolbarWidth = 300;
            item.m_nToolbarPos = int(i);
            item.RecordConfig();
        }
    } else {
        readConfigFile(file);
    }
    applyChoices(readMarkerClsid());
    applyBlockedList();
    // A first run's choices are the defaults, not changes: a copy that started at the same time
    // and wrote the file first keeps what it changed.
    if (firstRun)
        storedConfig() = FormatAddonConfig();
}

namespace {

void readConfigFile(QFile& file)
{
    const QByteArray content = file.readAll();
    file.close();
    // Stored before parsing, so it holds the raw file as the merge base.
    storedConfig() = content;
    const AddonConfigRead result = ParseAddonConfig(content);
    if (result == AddonConfigRead::Incorrect) {
        // An incorrect file ends the process after the message, before anything can be saved.
        MessageBox(nullptr,
                   QStringLiteral("Your Config file is incorrect. \nIt's strongly recommended to delete all '*.config' "
                                  "and '*.ini' files \nfrom the 'Preferences' folder and restart the application."),
                   QStringLiteral("Orvella Alert"), MB_OK | MB_ICONERROR);
        std::exit(0);
    }
}

} // namespace

bool SaveAddonConfig()
{
    const QString path = orv::os::resolvePath(configPath());
    if (path.isEmpty())
        return false;
    // Other copies share the file: a switch or an add-on's line this copy did not change since
    // it last read or wrote the file stays as they left it. A file that is gone is written whole;
    // one that cannot be read is not written over.
    const orv::os::SharedListLock lock(path);
    // The lock is held until return, across the read, merge and write.
    const QByteArray mine = FormatAddonConfig();
    // When the file is gone, theirs is the base itself, so the merge yields this copy's text.
    QByteArray theirs = storedConfig();
    QFile file(path);
    if (file.exists()) {
        if (QString why; !orv::os::openForReading(file, &why)) {
            qWarning("Add-on configuration: %s cannot be read (%s); it is not written over", qPrintable(path),
                     qPrintable(why));
            return false;
        }
        theirs = file.readAll();
        file.close();
    }
    QString error;
    if (!orv::os::ensurePrivateFolder(QFileInfo(path).absolutePath())
        || !orv::os::writeFileAtomically(path, mergeConfig(storedConfig(), mine, theirs), &error)) {
        qWarning("Add-on configuration: %s not saved (%s)", qPrintable(path), qPrintable(error));
        return false;
    }
    // The base becomes this copy's own text, not the merged one written.
    storedConfig() = mine;
    return true;
}

// Returns the first record whose id and kind both match.
CAddonConfig* FindAddonConfig(const QString& clsid, int type)
{
    for (const auto& config : g_AddonConfigs) {
        if (config->m_strClsid == clsid && config->m_nType == type)
            return config.get();
    }
    return nullptr;
}

CAddonItem* FindAddonItem(const QString& clsid, int type)
{
    for (const auto& item : g_AddonItems) {
        if (item->m_strClsid == clsid && item->m_nType == type)
            return item.get();
    }
    return nullptr;
}

// Clears the new mark even when a record already exists; only a missing record is added, with the
// item's width and position.
void CAddonItem::RecordConfig()
{
    m_bNew = 0;
    if (FindAddonConfig(m_strClsid, m_nType))
        return;
    auto config = std::make_unique<CAddonConfig>();
    config->m_strClsid = m_strClsid;
    config->m_nType = m_nType;
    config->m_nToolbarWidth = m_nToolbarWidth;
    config->m_nToolbarPos = m_nToolbarPos;
    g_AddonConfigs.push_back(std::move(config));
}

QString AddonLoadMarkerPath()
{
    return markerPath();
}

bool ReadAddonLoadMarker(QString* key, QString* name)
{
    const QString path = markerPath();
    QFile marker(path);
    if (path.isEmpty() || !orv::os::openForReading(marker))
        return false;
    QByteArray line = marker.readLine(256);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    // The name keeps the space WriteAddonLoadMarker puts after the id.
    const QString text = QString::fromUtf8(line);
    *key = text.left(kClsidLength);
    *name = text.mid(kClsidLength);
    return true;
}

bool WriteAddonLoadMarker(CAddonItem* item)
{
    const QString path = markerPath();
    if (path.isEmpty())
        return false;
    // Removing the marker counts as success when it is gone afterwards, whether or not it existed.
    if (!item)
        return QFile::remove(path) || !QFileInfo::exists(path);
    // The item's title is trimmed in place, and an empty one becomes its class id.
    item->m_strTitle = item->m_strTitle.trimmed();
    if (item->m_strTitle.isEmpty())
        item->m_strTitle = item->m_strClsid;
    QString error;
    if (!orv::os::ensurePrivateFolder(QFileInfo(path).absolutePath())
        || !orv::os::writeFileAtomically(path, (item->m_strClsid + ' ' + item->m_strTitle).toUtf8(), &error)) {
        qWarning("Add-on loading marker: %s not written (%s)", qPrintable(path), qPrintable(error));
        return false;
    }
    return true;
}

QString AddonBlockedListPath()
{
    // The list sits beside the program; an unknown program path gives an empty path.
    const QString program = orv::os::modulePath();
    return program.isEmpty() ? QString() : QFileInfo(program).absolutePath() + QStringLiteral("/Orvaddonsblocked.config");
}
