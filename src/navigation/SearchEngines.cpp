/*
 * Keeps the engine list g_SearchEngines in the config folder's QuickSearch.ini as numbered S, N, T
 * and C keys. LoadQuickSearch appends the file's engines to the list and records them in
 * storedEngines. SaveQuickSearch holds a shared lock while it rereads the file, then writes a
 * three-way merge of that record, this copy's list and the file's list. The remaining functions
 * map titles to icons, fill a search combo with the engines and fixed category rows, and derive
 * shown addresses and keyword/address pairs.
 */
#include "SearchEngines.h"

#include "ComboBoxSearch.h"

#include "platform/os/AtomicFile.h"
#include "platform/os/PathNames.h"
#include "platform/os/ReadableFiles.h"
#include "platform/os/SharedList.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/toolkit/ComboBoxControl.h"
#include "platform/toolkit/ImageManager.h"
#include "system/FolderHelpers.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QIcon>

#include <optional>

QList<ENGINE> g_SearchEngines;

const char* const kSearchSeparatorRow = "________________";
const char* const kSearchCategoryRows[7] = {"Music", "Entertainment", "Games", "Gadgets", "Sport", "Fashion", "News"};

namespace {
const QString kSection = QStringLiteral("QuickSearch");

struct IconRule
{
    const char* text;
    UINT resource;
};
const IconRule kIconRules[] = {
    {"Google", 248},        {"Yahoo!", 250},     {"eBay", 246},         {"Facebook", 247},
    {"Wikipedia", 253},     {"YouTube", 244},    {"Image search", 245}, {"Amazon", 57036},
    {"BitTorrent", 57038},
};
constexpr UINT kOtherEngineIcon = 260;

// Icons of the rows after the engines, from 577 + n on.
const UINT kRowIcons[8] = {57015, 57143, 57144, 57145, 57146, 57147, 57148, 57142};

// A value as the profile reader gives it back whole; a line break would end the line.
QString iniValue(QString value)
{
    // Both line-break characters become spaces, so a title "a\r\nb" is written as "a  b" and
    // cannot start a new key line.
    value.replace(u'\r', u' ').replace(u'\n', u' ');
    return ProfileValueKeptWhole(value);
}
} // namespace

QString QuickSearchFile()
{
    return GetConfigFolder() + QStringLiteral("QuickSearch.ini");
}

namespace {

// The engines the file holds; none when it is missing, nothing when it cannot be read.
std::optional<QList<ENGINE>> readEngines(const QString& file)
{
    QList<ENGINE> engines;
    if (!QFileInfo::exists(orv::os::resolvePath(file)))
        return engines;
    QFile readable(orv::os::resolvePath(file));
    if (!orv::os::openForReading(readable))
        return std::nullopt;
    readable.close();
    // Engines are numbered from 0, and reading stops at the first index with no S key; with S0, S1
    // and S3 present, S3 is never read.
    for (int i = 0;; ++i) {
        QString url;
        GetPrivateProfileString(kSection, QStringLiteral("S%1").arg(i), QString(), &url, 254, file);
        if (url.isEmpty())
            break;
        ENGINE engine;
        engine.url = url;
        QString keyword;
        if (GetPrivateProfileString(kSection, QStringLiteral("N%1").arg(i), QString(), &keyword, 254, file) > 0)
            engine.keyword = keyword;
        QString title;
        if (GetPrivateProfileString(kSection, QStringLiteral("T%1").arg(i), QString(), &title, 254, file) > 0)
            engine.title = title;
        else
            engine.title = engine.keyword;
        QString checked;
        // The tick is read only when a C key is present; a value of 1 ticks the engine and any
        // other value leaves it unticked.
        if (GetPrivateProfileString(kSection, QStringLiteral("C%1").arg(i), QString(), &checked, 254, file) > 0)
            engine.isChecked = GetPrivateProfileInt(kSection, QStringLiteral("C%1").arg(i), 0, file) == 1 ? 1 : 0;
        // An engine is kept only with both an address and a title. A skipped index does not stop
        // the loop, so list positions can differ from the file's numbers.
        if (!engine.url.isEmpty() && !engine.title.isEmpty())
            engines.append(engine);
    }
    return engines;
}

// The engines as this copy last read them from the file or wrote them there.
QList<ENGINE>& storedEngines()
{
    static QList<ENGINE> engines;
    return engines;
}

// An engine is its title, keyword and address; its tick is what changes.
QString engineKey(const ENGINE& engine)
{
    // QChar(0) between the fields keeps them apart: title "ab" with keyword "c" gives a different
    // key from title "a" with keyword "bc". The tick is left out of the key.
    return engine.title + QChar(0) + engine.keyword + QChar(0) + engine.url;
}

} // namespace

void LoadQuickSearch()
{
    const QList<ENGINE> engines = readEngines(QuickSearchFile()).value_or(QList<ENGINE>());
    // The file's engines are appended, not substituted, so engines already in g_SearchEngines stay
    // in front; an unreadable file adds none.
    g_SearchEngines.append(engines);
    storedEngines() = engines;
}

QByteArray FormatQuickSearch()
{
    return FormatQuickSearch(g_SearchEngines);
}

QByteArray FormatQuickSearch(const QList<ENGINE>& engines)
{
    QString text = QStringLiteral("[QuickSearch]\r\n");
    for (int i = 0; i < engines.size(); ++i) {
        const ENGINE& engine = engines[i];
        text += QStringLiteral("S%1=%2\r\n").arg(i).arg(iniValue(engine.url));
        text += QStringLiteral("N%1=%2\r\n").arg(i).arg(iniValue(engine.keyword));
        text += QStringLiteral("T%1=%2\r\n").arg(i).arg(iniValue(engine.title));
        text += QStringLiteral("C%1=%2\r\n").arg(i).arg(int(engine.isChecked));
    }
    return text.toUtf8();
}

bool SaveQuickSearch()
{
    const QString file = QuickSearchFile();
    // The lock object lives until the function returns, so it spans both the reread and the write.
    const orv::os::SharedListLock lock(orv::os::resolvePath(file));
    // What another copy wrote since this one read the file is kept. A file that is gone lost
    // nothing of the list: it is written again whole.
    const std::optional<QList<ENGINE>> theirs = readEngines(file);
    // A file that exists but cannot be read is never written over; the save fails and the file
    // keeps its old contents.
    if (!theirs) {
        qWarning("Search engines: %s cannot be read; it is not written over", qPrintable(file));
        return false;
    }
    const bool present = QFileInfo::exists(orv::os::resolvePath(file));
    // When the file is gone, the stored list stands in for theirs, so the merge sees no change
    // from another copy and only this copy's changes against the stored list count.
    const QList<ENGINE> merged =
        orv::os::mergeListChange(storedEngines(), g_SearchEngines, present ? *theirs : storedEngines(), engineKey);
    QString error;
    if (!orv::os::writeFileAtomically(file, FormatQuickSearch(merged), &error)) {
        qWarning("Search engines: %s not saved (%s); the previous file is kept", qPrintable(file), qPrintable(error));
        return false;
    }
    storedEngines() = g_SearchEngines;
    return true;
}

UINT SearchEngineIconResource(const QString& title)
{
    // The first rule whose text occurs in the title wins, and the match is case-sensitive; a title
    // containing the text of two rules gets the earlier rule's resource.
    for (const IconRule& rule : kIconRules) {
        if (title.contains(QLatin1String(rule.text), Qt::CaseSensitive))
            return rule.resource;
    }
    return kOtherEngineIcon;
}

int SearchEngineIconIndex(const QString& title)
{
    for (int i = 0; i < int(std::size(kIconRules)); ++i) {
        if (title.contains(QLatin1String(kIconRules[i].text), Qt::CaseSensitive))
            return i;
    }
    // No match gives 9, one past the last rule; the page's icon table maps that index to the same
    // resource as kOtherEngineIcon.
    return int(std::size(kIconRules));
}

QIcon SearchIcon(UINT resource)
{
    // The desktop theme has no pictures of the sites; every engine shows a search icon, the
    // category rows a folder.
    const char* name = "system-search";
    switch (resource) {
    case 57015:
        name = "tab-separator";
        break;
    case 57142: case 57143: case 57144: case 57145: case 57146: case 57147: case 57148:
        name = "folder";
        break;
    default:
        break;
    }
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("edit-find"));
    return icon;
}

void FillSearchCombo(orv::toolkit::ComboBoxControl* box)
{
    if (!box)
        return;
    auto& images = orv::toolkit::ImageManager::shared();
    // The typed text is taken before resetContent clears the box, and it is put back after the
    // selection moves to the first engine.
    const QString kept = box->editText();
    auto* search = qobject_cast<CComboBoxSearch*>(box);
    if (search)
        search->BeginRefill();
    box->resetContent();
    const int n = int(g_SearchEngines.size());
    for (int i = 0; i < n; ++i) {
        // Engine i's icon goes to image slot kSearchImageBase + i, and the eight fixed rows take
        // the slots after the last engine; with 3 engines these are kSearchImageBase + 3 to + 10.
        images.setIcon(kSearchImageBase + i, SearchIcon(SearchEngineIconResource(g_SearchEngines[i].title)), 16);
        box->addString(g_SearchEngines[i].title);
    }
    box->setCurSel(0);
    if (!kept.isEmpty())
        box->setEditText(kept);
    for (int k = 0; k < 8; ++k)
        images.setIcon(kSearchImageBase + n + k, SearchIcon(kRowIcons[k]), 16);
    if (search)
        search->SetSearchIcon(0);
    if (box->count() > 0)
        box->addString(QString::fromLatin1(kSearchSeparatorRow));
    for (const char* row : kSearchCategoryRows)
        box->addString(QString::fromLatin1(row));
    box->setDropDownItemCount(box->count());
    if (search)
        search->EndRefill();
    if (QComboBox* combo = box->comboBox())
        combo->update();
}

QString SearchEngineShownAddress(const QString& url)
{
    QString shown = url;
    shown.remove(QStringLiteral("http://"));
    const qsizetype slash = shown.lastIndexOf(u'/');
    if (slash >= 0)
        shown.truncate(slash);
    return shown;
}

QList<AddressSearchEngine> AddressSearchEngines()
{
    QList<AddressSearchEngine> engines;
    for (const ENGINE& engine : g_SearchEngines)
        engines.append({engine.keyword, engine.url});
    return engines;
}
