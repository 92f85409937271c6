/*
 * Builds menus, toolbars and the key table from JSON resources. Read opens and parses a file into
 * its top-level object, and Menu and ToolBar pick that file by number. AddMenuEntries and
 * LoadToolBar walk entry arrays, turning separators into a begin-group flag on the next control
 * and passing each entry to addEntry. addEntry creates the control and fills an empty popup by
 * recursing into AddMenuEntries. Toolbar controls also take their tooltip from the string table,
 * and LoadAccelerators turns key strings into shortcuts that replace the default table.
 */
#include "BarResources.h"

#include "platform/framework/StringTable.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/Control.h"
#include "platform/toolkit/ShortcutManager.h"

#include <QFile>
#include <QJsonDocument>
#include <QKeySequence>

using orv::toolkit::CommandBar;
using orv::toolkit::Control;
using orv::toolkit::ControlType;

namespace {

// Any style not listed, including a missing one (empty string), makes a plain button.
ControlType typeOfStyle(const QString& style)
{
    if (style == QLatin1String("splitPopup"))
        return ControlType::SplitButtonPopup;
    if (style == QLatin1String("buttonPopup"))
        return ControlType::ButtonPopup;
    if (style == QLatin1String("combo"))
        return ControlType::ComboBox;
    if (style == QLatin1String("edit"))
        return ControlType::Edit;
    return ControlType::Button;
}

// Adds one control and, for popup types, the entries of its drop-down. A popup the control
// factory has filled already keeps what the factory put there.
Control* addEntry(CommandBar* bar, const QJsonObject& entry, ControlType type, bool& beginGroup)
{
    // A missing or non-integer id becomes 0.
    const int id = entry.value(QLatin1String("id")).toInt(0);
    const QString text = entry.value(QLatin1String("text")).toString();
    Control* control = bar->addControl(type, id, text);
    if (beginGroup)
        control->setBeginGroup(true);
    // The flag is consumed by the first control after a separator, so several separators in a row
    // still mark a single group start.
    beginGroup = false;
    const QJsonArray items = entry.value(QLatin1String("items")).toArray();
    // Items are added recursively, so popups nested in items nest further.
    if (CommandBar* popup = control->popupBar(); popup && popup->controlCount() == 0)
        CBarResources::AddMenuEntries(popup, items);
    return control;
}

// A toolbar control's tooltip is the string table's text for its command id, never its
// caption; a control whose id has no text keeps what its class gave it.
void applyTooltip(Control* control)
{
    QString text;
    if (control->id() > 0 && LoadResString(text, UINT(control->id())))
        control->setTooltip(text);
}

} // namespace

QJsonObject CBarResources::Read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // A missing file returns empty silently, but bad JSON or a top-level array is logged with its
    // path.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning("%s: %s", qPrintable(path), qPrintable(error.errorString()));
        return {};
    }
    return document.object();
}

QJsonObject CBarResources::Menu(UINT id)
{
    // For example, id 3 reads ":/menus/menu_3.json".
    return Read(QStringLiteral(":/menus/menu_%1.json").arg(id));
}

QJsonObject CBarResources::ToolBar(UINT id)
{
    return Read(QStringLiteral(":/toolbars/toolbar_%1.json").arg(id));
}

void CBarResources::AddMenuEntries(CommandBar* bar, const QJsonArray& entries)
{
    bool beginGroup = false;
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QLatin1String("separator")).toBool()) {
            // A separator before any control sets nothing, so a bar never begins with a group
            // mark; a trailing separator has no control to mark and is dropped.
            beginGroup = bar->controlCount() > 0;
            continue;
        }
        // An entry is a popup whenever it has an items key, even an empty one.
        const bool popup = entry.contains(QLatin1String("items"));
        addEntry(bar, entry, popup ? ControlType::Popup : ControlType::Button, beginGroup);
    }
}

BOOL CBarResources::LoadMenu(CommandBar* bar, UINT id)
{
    const QJsonArray items = Menu(id).value(QLatin1String("items")).toArray();
    // The resource is read before bar is checked; a null bar and an empty resource both give
    // FALSE.
    if (!bar || items.isEmpty())
        return FALSE;
    AddMenuEntries(bar, items);
    return TRUE;
}

BOOL CBarResources::LoadToolBar(CommandBar* bar, UINT id)
{
    const QJsonArray buttons = ToolBar(id).value(QLatin1String("buttons")).toArray();
    if (!bar || buttons.isEmpty())
        return FALSE;
    bool beginGroup = false;
    for (const QJsonValue& value : buttons) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QLatin1String("separator")).toBool()) {
            beginGroup = bar->controlCount() > 0;
            continue;
        }
        applyTooltip(addEntry(bar, entry, typeOfStyle(entry.value(QLatin1String("style")).toString()), beginGroup));
    }
    return TRUE;
}

BOOL CBarResources::LoadAccelerators(orv::toolkit::ShortcutManager* shortcuts)
{
    const QJsonArray keys = Read(QStringLiteral(":/menus/accelerators.json"))
                                .value(QLatin1String("accelerators")).toArray();
    if (!shortcuts || keys.isEmpty())
        return FALSE;
    QList<orv::toolkit::Shortcut> table;
    for (const QJsonValue& value : keys) {
        const QJsonObject entry = value.toObject();
        // Keys are parsed in portable text form such as "Ctrl+N"; a key that does not parse or an
        // id of 0 or below is skipped instead of failing the load.
        const QKeySequence sequence(entry.value(QLatin1String("key")).toString(), QKeySequence::PortableText);
        const int id = entry.value(QLatin1String("id")).toInt(0);
        if (!sequence.isEmpty() && id > 0)
            table.append(orv::toolkit::Shortcut{sequence, id});
    }
    // The default table is replaced even when every entry was skipped, leaving it empty while
    // still returning TRUE.
    shortcuts->setDefaultTable(table);
    return TRUE;
}
