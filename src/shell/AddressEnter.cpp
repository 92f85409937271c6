/*
 * Turns typed address text into what to open and how to update the address box.
 * ResolveAddressEnter decides from the text and the engine list alone. OpenTypedAddress applies
 * its result: it opens the address in the active tab, then updates the combo box's edit text and
 * list.
 */
#include "AddressEnter.h"

#include "BrowserSettingsHelpers.h"
#include "FrameSettings.h"
#include "TabOpening.h"

#include "platform/framework/FrameWnd.h"
#include "platform/framework/WinApp.h"
#include "platform/toolkit/ComboBoxControl.h"
#include "view/OrvView.h"

#include <QUrl>

AddressEnterResult ResolveAddressEnter(const QString& typed, const QList<SearchEngineRef>& engines)
{
    AddressEnterResult result;
    QString text = typed.trimmed();
    if (text.isEmpty())
        return result;
    result.handled = true;

    // Only the first blank splits keyword from query: "g cats dogs" gives keyword "g" and query
    // "cats dogs".
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank >= 0) {
        const QString first = text.left(blank);
        const QString rest = text.mid(blank + 1).trimmed();
        for (const SearchEngineRef& engine : engines) {
            // The keyword compare ignores case and the first match wins; with no match the full
            // text goes on to the checks below.
            if (first.compare(engine.keyword, Qt::CaseInsensitive) == 0) {
                result.openUrl = FillSearchAddress(engine.url, rest);
                result.editText = result.openUrl;
                return result;
            }
        }
    }
    // An absolute local path opens the file.
    if (text.startsWith(QLatin1Char('/'))) {
        result.openUrl = QStringLiteral("file://") + text;
        result.listEntry = result.openUrl;
        return result;
    }
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char(':')) && !text.contains(QLatin1Char('\\'))
        && !engines.isEmpty()) {
        result.openUrl = FillSearchAddress(engines.first().url, text);
        result.editText = result.openUrl;
        return result;
    }
    // Any "ftp" substring sets the flag, for example "ftp.site.org".
    result.webBasedFtp = text.contains(QLatin1String("ftp"));
    if (text.contains(QLatin1Char(':')))
        text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    else if (!text.startsWith(QLatin1Char('\\')))
        text.prepend(QStringLiteral("http://"));
    result.openUrl = text;
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    result.listEntry = text;
    return result;
}

bool OpenTypedAddress(const QString& typed, const QList<SearchEngineRef>& engines, toolkit::ComboBoxControl* box)
{
    const AddressEnterResult result = ResolveAddressEnter(typed, engines);
    if (!result.handled)
        return false;
    auto* frame = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    CMDIChildWnd* child = frame ? frame->MDIGetActive() : nullptr;
    // Flags the active view before the open below.
    if (auto* view = child ? dynamic_cast<COrvView*>(child->GetActiveView()) : nullptr)
        view->m_bNavigationOk = TRUE;
    if (result.webBasedFtp)
        SetUseWebBasedFtp();
    // bReuse is TRUE, so the address opens in the active tab when there is one.
    OpenUrlInTab(TRUE, result.openUrl, FALSE, FALSE, g_Settings.AlwaysSwitch2NewTab);
    if (!box)
        return true;
    if (!result.editText.isEmpty())
        box->setEditText(result.editText);
    if (!result.listEntry.isEmpty()) {
        bool listed = false;
        // Duplicates are found ignoring case; a new entry goes to the top of the list.
        for (int i = 0; i < box->count() && !listed; ++i)
            listed = box->string(i).compare(result.listEntry, Qt::CaseInsensitive) == 0;
        if (!listed)
            box->insertString(0, result.listEntry);
    }
    return true;
}
