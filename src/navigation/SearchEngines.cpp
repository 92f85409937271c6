#include "SearchEngines.h"

#include "ComboBoxSearch.h"

#include "platform/os/AtomicFile.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/toolkit/ComboBoxControl.h"
#include "platform/toolkit/ImageManager.h"
#include "system/FolderHelpers.h"

#include <QComboBox>
#include <QIcon>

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
    value.replace(u'\r', u' ').replace(u'\n', u' ');
    return ProfileValueKeptWhole(value);
}
} // namespace

QString QuickSearchFile()
{
    return GetConfigFolder() + QStringLiteral("QuickSearch.ini");
}

void LoadQuickSearch()
{
    const QString file = QuickSearchFile();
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
        if (GetPrivateProfileString(kSection, QStringLiteral("C%1").arg(i), QString(), &checked, 254, file) > 0)
            engine.isChecked = GetPrivateProfileInt(kSection, QStringLiteral("C%1").arg(i), 0, file) == 1 ? 1 : 0;
        if (!engine.url.isEmpty() && !engine.title.isEmpty())
            g_SearchEngines.append(engine);
    }
}

QByteArray FormatQuickSearch()
{
    QString text = QStringLiteral("[QuickSearch]\r\n");
    for (int i = 0; i < g_SearchEngines.size(); ++i) {
        const ENGINE& engine = g_SearchEngines[i];
        text += QStringLiteral("S%1=%2\r\n").arg(i).arg(iniValue(engine.url));
        text += QStringLiteral("N%1=%2\r\n").arg(i).arg(iniValue(engine.keyword));
        text += QStringLiteral("T%1=%2\r\n").arg(i).arg(iniValue(engine.title));
        text += QStringLiteral("C%1=%2\r\n").arg(i).arg(int(engine.isChecked));
    }
    return text.toUtf8();
}

bool SaveQuickSearch()
{
    QString error;
    if (orv::os::writeFileAtomically(QuickSearchFile(), FormatQuickSearch(), &error))
        return true;
    qWarning("Search engines: %s not saved (%s); the previous file is kept", qPrintable(QuickSearchFile()),
             qPrintable(error));
    return false;
}

UINT SearchEngineIconResource(const QString& title)
{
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
    const QString kept = box->editText();
    auto* search = qobject_cast<CComboBoxSearch*>(box);
    if (search)
        search->BeginRefill();
    box->resetContent();
    const int n = int(g_SearchEngines.size());
    for (int i = 0; i < n; ++i) {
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
