/*
 * Builds the entries of a page's context menu from what lay under the click and the view's state,
 * without showing anything. The first case that matches wins, each returning at once: link or
 * picture, then an editable control, then a text selection, then the page itself. A local builder
 * collects commands, separators and the Encoding submenu marker. Whether an entry is enabled comes
 * from the click's edit flags or from the view's back, forward and printing state.
 */
#include "PageMenu.h"

#include "commands/CommandIds.h"

using orv::webcontrol::ContextMenuInfo;

namespace {

constexpr int kMenuProperties = 132;
constexpr int kMenuSelectAll = 133;
constexpr int kMenuPageSource = 147;
constexpr int kMenuPrint = 57607;
constexpr int kMenuCopy = 57634;
constexpr int kMenuCut = 57635;
constexpr int kMenuPaste = 57637;

// Keeps separators only between entries: separator() adds none first or twice in a row, and take()
// drops a trailing one.
class Entries
{
public:
    void add(int id, const char* text, bool enabled = true)
    {
        m_entries.append({PageMenuEntry::Command, id, QString::fromLatin1(text), enabled});
    }
    void separator()
    {
        // For a picture without a link, the separator after the picture entries is followed by
        // Copy Shortcut, so it stays; a trailing one would be removed by take().
        if (!m_entries.isEmpty() && m_entries.constLast().kind != PageMenuEntry::Separator)
            m_entries.append({PageMenuEntry::Separator, 0, QString(), true});
    }
    void encodings() { m_entries.append({PageMenuEntry::Encodings, 0, QStringLiteral("&Encoding"), true}); }
    QList<PageMenuEntry> take()
    {
        if (!m_entries.isEmpty() && m_entries.constLast().kind == PageMenuEntry::Separator)
            m_entries.removeLast();
        return m_entries;
    }

private:
    QList<PageMenuEntry> m_entries;
};

// True when the flag's bit is set in the click's edit flags.
bool can(const ContextMenuInfo& context, ContextMenuInfo::EditFlag flag)
{
    return (context.editFlags & flag) != 0;
}

} // namespace

QList<PageMenuEntry> PageMenuEntries(const ContextMenuInfo& context, const PageMenuState& state)
{
    Entries menu;
    // An anchor with an empty address counts as no link and falls through to the later cases.
    const bool link = context.kind == ContextMenuInfo::Anchor && !context.linkUrl.isEmpty();
    // A picture inside a link gives both the link section and the picture section in one menu.
    const bool picture = context.image && (context.kind == ContextMenuInfo::Image || link);
    if (link) {
        menu.add(ID_OPEN_LINK, "&Open");
        menu.add(ID_OPEN_LINK_OWN_WINDOW, "Open in New &Window");
        menu.add(ID_OPEN_LINK_NEW_WINDOW, "Open in New &Tab");
        menu.add(ID_SAVE_LINK_TARGET, "Save Tar&get As...");
        menu.separator();
    }
    if (picture) {
        menu.add(ID_SAVE_IMAGE, "Sa&ve Picture As...");
        menu.add(ID_COPY_IMAGE, "Cop&y Picture");
        menu.separator();
    }
    // Links and pictures end the menu here, so the control, selection and page entries never join
    // them.
    if (link || picture) {
        // The link's address; a picture alone gives its own.
        menu.add(ID_COPY_SHORTCUT, "&Copy Shortcut");
        if (link) {
            menu.separator();
            menu.add(ID_ADD_LINK_TO_FAVORITES, "Add to &Favorites...");
        }
        return menu.take();
    }
    if (context.kind == ContextMenuInfo::Control) {
        // Each edit entry is listed even when disabled, its state taken from the matching edit
        // flag.
        menu.add(ID_PAGE_MENU_UNDO, "&Undo", can(context, ContextMenuInfo::CanUndo));
        menu.separator();
        menu.add(kMenuCut, "Cu&t", can(context, ContextMenuInfo::CanCut));
        menu.add(kMenuCopy, "&Copy", can(context, ContextMenuInfo::CanCopy));
        menu.add(kMenuPaste, "&Paste", can(context, ContextMenuInfo::CanPaste));
        menu.add(ID_PAGE_MENU_DELETE, "&Delete", can(context, ContextMenuInfo::CanDelete));
        menu.separator();
        menu.add(kMenuSelectAll, "Select &All", can(context, ContextMenuInfo::CanSelectAll));
        return menu.take();
    }
    if (context.kind == ContextMenuInfo::TextSelection) {
        menu.add(kMenuCopy, "&Copy", can(context, ContextMenuInfo::CanCopy));
        // Select All is always enabled here, while Copy follows the flag.
        menu.add(kMenuSelectAll, "Select &All");
        menu.separator();
        menu.add(kMenuPrint, "&Print...", !state.printing);
        return menu.take();
    }
    // Nothing special was clicked: the page's own menu, with Back and Forward following the
    // history state.
    menu.add(int(ID_GO_BACK), "&Back", state.canGoBack);
    menu.add(int(ID_GO_FORWARD), "&Forward", state.canGoForward);
    menu.separator();
    menu.add(kMenuSelectAll, "Select &All");
    menu.separator();
    menu.add(kMenuPageSource, "View &Source");
    // A marker for the Encoding submenu, whose items are filled in elsewhere.
    menu.encodings();
    menu.separator();
    menu.add(kMenuPrint, "&Print...", !state.printing);
    menu.add(int(ID_VIEW_REFRESH), "&Refresh");
    menu.separator();
    menu.add(int(ID_ADD_TO_FAVORITES), "Add to Fa&vorites...");
    menu.separator();
    menu.add(kMenuProperties, "Proper&ties");
    return menu.take();
}
