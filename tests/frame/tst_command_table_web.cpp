// One table of commands: every command a user can reach (each menu resource, each toolbar,
// each key, the bars as the frame built them, the tab bar's menus, the page's context menu and
// the status bar's buttons) is routed to a handler (the active view's, its document's, the
// frame's or a pane's), except the few named below, each of which the README lists. In each of
// those menus, as built, no two visible entries share a mnemonic.

#include "BrowserTestKit.h"
#include "CommandReach.h"
#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "TestEnvironment.h"

#include "app/OrvApp.h"
#include "frame/BarResources.h"
#include "frame/MainFrame.h"
#include "frame/PT_StatusBar.h"
#include "navigation/FileTreeCtrl.h"
#include "settings/FrameSettings.h"
#include "view/OrvView.h"
#include "view/ViewSettings.h"

#include "platform/framework/CmdTarget.h"
#include "platform/toolkit/ShortcutManager.h"
#include "platform/toolkit/StatusBar.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <set>

using namespace commandreach;
using mainframe_test::openTab;

namespace {

// Commands deliberately left out: reachable, doing nothing, each with its line in the README's
// "What Orvella does not do" list (the text quoted is part of that line).
struct LeftOut
{
    std::set<int> ids;
    const char* readmeLine;
};
const LeftOut kLeftOut[] = {
    {{57543}, "The control's Silent switch does nothing"},
    {{57586}, "\"Import SEQ file\", which the Keyboard page lets you give a key, does nothing"},
};

bool leftOut(int id)
{
    for (const LeftOut& entry : kLeftOut) {
        if (entry.ids.count(id))
            return true;
    }
    return false;
}

// Entries that stand for a list the control fills when it opens; their items are commands of
// their own (checked where the list is the program's: the encodings).
// The heading of the tab list (35002) and the closed tabs (57041) are lists too.
const std::set<int> kLists = {32815, 32816, 32854, 49031, 57548, 57549, 57585, 144, 57616, 59392, 35002, 57041};

// Menus a side pane shows and answers itself, with the pane's own table.
const std::set<int> kPaneMenus = {193, 4014, 508};

// Ids of the page's context menu that the menu carries out itself: open the link in a new tab,
// save the link's target, save and copy the picture.
// The entries the page menu carries out itself (the control's own numbers).
const std::set<int> kPageMenuOwn = {17, 43, 2136, 2137, 2138, 2261, 2262, 2268, 2270, 2271};

// Spacers and labels of the bars, without a command by design: the tab bar's and the Navigate
// bar's separator images, the find bar's spacers and its "Phrase not found." label.
const std::set<int> kNoCommand = {45285, 57048, 56004, 56005, 56003};

struct Source
{
    QString where;
    int id;
};

void collectEntries(const QJsonArray& entries, const QString& where, QList<Source>& out)
{
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QLatin1String("separator")).toBool())
            continue;
        const QString text = entry.value(QLatin1String("text")).toString().remove(u'&').section(u'\t', 0, 0);
        const QJsonArray items = entry.value(QLatin1String("items")).toArray();
        if (entry.contains(QLatin1String("id")))
            out.append({where + QStringLiteral(" > ") + text, entry.value(QLatin1String("id")).toInt()});
        if (!items.isEmpty())
            collectEntries(items, where + QStringLiteral(" > ") + text, out);
    }
}

QJsonObject readResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool routed(CCmdTarget* target, int id)
{
    AFX_CMDHANDLERINFO info;
    return target->OnCmdMsg(UINT(id), CN_COMMAND, nullptr, &info) && info.pTarget;
}

// The ids of a menu and its sub-menus.
void menuIds(const QMenu* menu, QList<int>& out)
{
    for (QAction* action : menu->actions()) {
        if (action->menu())
            menuIds(action->menu(), out);
        else if (!action->isSeparator() && action->data().toInt() > 0)
            out << action->data().toInt();
    }
}

// The visible entries of a menu, or of the menu bar, and of their sub-menus that share a
// mnemonic, one line per clash. Each sub-menu is about to show first, so its update handlers run
// and its lists fill.
void mnemonicClashes(const QList<QAction*>& actions, const QString& where, QStringList& out)
{
    QMap<QString, QStringList> byKey;
    for (QAction* action : actions) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        const QString key = QKeySequence::mnemonic(action->text()).toString();
        if (!key.isEmpty())
            byKey[key] << action->text();
        if (QMenu* sub = action->menu()) {
            emit sub->aboutToShow();
            mnemonicClashes(sub->actions(), where + QStringLiteral(" > ") + action->text().remove(u'&'), out);
        }
    }
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it) {
        if (it.value().size() > 1)
            out << QStringLiteral("%1: %2 in %3").arg(where, it.key(), it.value().join(QStringLiteral(", ")));
    }
}

QStringList mnemonicClashes(QWidget* menu, const QString& where)
{
    if (auto* popup = qobject_cast<QMenu*>(menu))
        emit popup->aboutToShow();
    QStringList out;
    mnemonicClashes(menu->actions(), where, out);
    return out;
}

} // namespace

class TestCommandTableWeb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(mainframe_test::writeEncodingList("[Encoding]\r\nline0=utf-8,Unicode (UTF-8)\r\nline1=windows-1251,Cyrillic (Windows)\r\n"));
        // The program's own application object: its commands are the last stop of the routing.
        auto* application = new COrvApp;
        application->SetRegistryKey(QStringLiteral("Fennick\\Orvella\\3.2"));
        application->AddDocTemplate(CMultiDocTemplate::Make<COrvDoc, CChildFrame, COrvView>(IDR_MAINFRAME));
        g_Settings = FrameSettings();
        g_ViewSettings = ViewSettings();
        QVERIFY(m_server.isListening());
        m_server.addPage(QStringLiteral("/a.html"),
                         "<html><head><title>A</title></head><body><p>one two <a id=l href=/b.html>link</a></p></body></html>");
        m_server.addPage(QStringLiteral("/b.html"), "<html><head><title>B</title></head><body>B</body></html>");
        m_run = std::make_unique<Run>();
        QVERIFY(m_run->created);
        QVERIFY(openTab(m_server.url(QStringLiteral("/b.html"))));
        QVERIFY(m_view = openTab(m_server.url(QStringLiteral("/a.html"))));
    }

    void cleanupTestCase() { m_run.reset(); }

    // Every exclusion is a README line, and the list is no longer than the README's lines about
    // commands.
    void leftOutCommandsAreInTheReadme()
    {
        const QString readme = QString::fromLatin1(qgetenv("ORV_SOURCE_DIR")) + QStringLiteral("/README.md");
        QFile file(readme);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(readme));
        const QString text = QString::fromUtf8(file.readAll());
        const QString notDone = text.section(QStringLiteral("## What Orvella does not do"), 1).section(QStringLiteral("\n## "), 0, 0);
        QVERIFY(!notDone.isEmpty());
        for (const LeftOut& entry : kLeftOut)
            QVERIFY2(notDone.contains(QString::fromUtf8(entry.readmeLine)), entry.readmeLine);
    }

    void menuResources()
    {
        QList<Source> entries;
        for (const QString& name : QDir(QStringLiteral(":/menus")).entryList({QStringLiteral("menu_*.json")})) {
            const QJsonObject menu = readResource(QStringLiteral(":/menus/") + name);
            const int id = menu.value(QLatin1String("id")).toInt();
            QVERIFY2(id > 0, qPrintable(name));
            if (kPaneMenus.count(id))
                continue;
            collectEntries(menu.value(QLatin1String("items")).toArray(), QStringLiteral("menu %1").arg(id), entries);
        }
        QVERIFY(entries.size() > 150);
        checkRouted(entries);
    }

    void toolbarResources()
    {
        QList<Source> entries;
        for (const QString& name : QDir(QStringLiteral(":/toolbars")).entryList({QStringLiteral("toolbar_*.json")})) {
            const QJsonObject bar = readResource(QStringLiteral(":/toolbars/") + name);
            const int barId = bar.value(QLatin1String("id")).toInt();
            const QString where = QStringLiteral("toolbar %1").arg(barId);
            for (const QJsonValue& value : bar.value(QLatin1String("buttons")).toArray()) {
                const QJsonObject button = value.toObject();
                if (button.value(QLatin1String("separator")).toBool())
                    continue;
                const QString style = button.value(QLatin1String("style")).toString();
                const int id = button.value(QLatin1String("id")).toInt();
                // Boxes take what is typed into them; they are no command.
                if (style == QLatin1String("combo") || style == QLatin1String("edit"))
                    continue;
                // The side panes' own bars run the pane's commands.
                if (barId == 186 || barId == 187)
                    continue;
                if (style != QLatin1String("buttonPopup"))
                    entries.append({where + QStringLiteral(" > ") + button.value(QLatin1String("text")).toString(), id});
                collectEntries(button.value(QLatin1String("items")).toArray(), where, entries);
            }
        }
        checkRouted(entries);
    }

    void builtBars()
    {
        // The bars as the frame made them, its run-time controls included (the tab bar's).
        QList<Source> entries;
        orv::toolkit::CommandBars* bars = m_run->frame->GetCommandBars();
        std::function<void(orv::toolkit::CommandBar*, const QString&)> walk = [&](orv::toolkit::CommandBar* bar,
                                                                                 const QString& where) {
            for (orv::toolkit::Control* control : bar->controls()) {
                const int id = control->id();
                const QString here = where + QStringLiteral(" > ") + control->caption().remove(u'&');
                if (control->popupBar()) {
                    if (control->type() == orv::toolkit::ControlType::SplitButtonPopup && id > 0)
                        entries.append({here, id});
                    walk(control->popupBar(), here);
                } else if (id > 0 && control->type() == orv::toolkit::ControlType::Button) {
                    entries.append({here, id});
                }
            }
        };
        for (int i = 0; i < bars->count(); ++i) {
            orv::toolkit::CommandBar* bar = bars->bar(i);
            if (bar->barId() == 186 || bar->barId() == 187)
                continue;
            walk(bar, bar->title());
        }
        QVERIFY(entries.size() > 150);
        checkRouted(entries);
    }

    void keys()
    {
        QList<Source> entries;
        const orv::toolkit::ShortcutManager* shortcuts = m_run->frame->GetCommandBars()->shortcuts();
        for (int i = 0; i < shortcuts->count(); ++i)
            entries.append({QStringLiteral("key ") + shortcuts->keyText(i), shortcuts->at(i).commandId});
        QVERIFY(entries.size() >= 29);
        checkRouted(entries);
    }

    void tabBarMenus()
    {
        MenuFrame* frame = m_run->frame;
        frame->shown.clear();
        frame->answer = 0;
        // A tab's menu, and the menu of the free stretch right of the New Tab button.
        QCOMPARE(frame->OnTabBarMouse(WM_RBUTTONDOWN, QPoint(), 1), LRESULT(1));
        QWidget* newTab = frame->m_pTabBarButtons[3] ? frame->m_pTabBarButtons[3]->widget() : nullptr;
        QVERIFY(newTab);
        const QPoint free = newTab->mapToGlobal(QPoint(newTab->width() + 10, newTab->height() / 2));
        QCOMPARE(frame->OnTabBarMouse(WM_RBUTTONDOWN, free, -1), LRESULT(1));
        QCOMPARE(frame->shown.size(), 2);
        QList<Source> entries;
        for (int menu = 0; menu < 2; ++menu) {
            for (int id : frame->shown.at(menu))
                entries.append({menu == 0 ? QStringLiteral("tab menu") : QStringLiteral("tab bar menu"), id});
        }
        QVERIFY(entries.size() >= 15);
        checkRouted(entries);
    }

    void pageContextMenu()
    {
        orv::webcontrol::ContextMenuInfo context;
        context.screenPos = m_view->mapToGlobal(QPoint(20, 20));
        context.selectedText = QStringLiteral("two");
        context.linkUrl = m_server.url(QStringLiteral("/b.html"));
        QVERIFY(m_view->ShowContextMenu(*m_view->GetBrowserApp(), context));
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr);
        QList<int> ids;
        menuIds(menu, ids);
        menu->close();
        QList<Source> entries;
        for (int id : ids) {
            if (!kPageMenuOwn.count(id))
                entries.append({QStringLiteral("page menu"), id});
        }
        // The encodings are there, Auto Select first.
        QVERIFY(ids.contains(8192) && ids.contains(8193) && ids.contains(8194));
        checkRouted(entries);

        // The menus of a link, a picture, a selection and editable text.
        using Info = orv::webcontrol::ContextMenuInfo;
        for (const Info::Kind kind : {Info::Anchor, Info::Image, Info::TextSelection, Info::Control}) {
            context.kind = kind;
            context.image = kind == Info::Image;
            context.mediaUrl = m_server.url(QStringLiteral("/pic.png"));
            QTRY_VERIFY(!QApplication::activePopupWidget());
            QVERIFY(m_view->ShowContextMenu(*m_view->GetBrowserApp(), context));
            QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr);
            ids.clear();
            menuIds(menu, ids);
            menu->close();
            QVERIFY(!ids.isEmpty());
            for (int id : std::as_const(ids)) {
                if (!kPageMenuOwn.count(id))
                    entries.append({QStringLiteral("page menu of kind %1").arg(int(kind)), id});
            }
        }
        checkRouted(entries);
    }

    void statusBarButtons()
    {
        QList<Source> entries;
        CPT_StatusBar* bar = m_run->frame->GetStatusBar();
        for (int i = 0; i < bar->paneCount(); ++i) {
            if (bar->paneAt(i)->isButton())
                entries.append({QStringLiteral("status pane %1").arg(i), bar->paneAt(i)->id()});
        }
        QCOMPARE(entries.size(), 10);
        checkRouted(entries);
    }

    // The folder and feed panes answer their own menus: every entry of the resource is in the
    // pane's own menu.
    void paneMenus()
    {
        for (bool feeds : {false, true}) {
            CFileTreeCtrl tree;
            if (feeds)
                tree.SetFeedMode();
            std::unique_ptr<QMenu> menu(tree.BuildContextMenu());
            QVERIFY(menu);
            QList<int> own;
            menuIds(menu.get(), own);
            QList<Source> resource;
            collectEntries(readResource(QStringLiteral(":/menus/menu_%1.json").arg(feeds ? 4014 : 508))
                               .value(QLatin1String("items"))
                               .toArray(),
                           QString(), resource);
            for (const Source& entry : std::as_const(resource))
                QVERIFY2(own.contains(entry.id), qPrintable(QStringLiteral("%1 of menu %2").arg(entry.id).arg(feeds ? 4014 : 508)));
        }
    }

    // Mnemonics: the menu bar as the frame built it, every menu resource, the bars' drop-downs.
    void mnemonicsOfTheBars()
    {
        QStringList clashes = mnemonicClashes(m_run->frame->GetCommandBars()->menuBar()->menuBar(), QStringLiteral("menu bar"));
        for (const QString& name : QDir(QStringLiteral(":/menus")).entryList({QStringLiteral("menu_*.json")})) {
            const UINT id = UINT(readResource(QStringLiteral(":/menus/") + name).value(QLatin1String("id")).toInt());
            orv::toolkit::CommandBar menu(orv::toolkit::BarKind::Popup, name, int(id));
            QVERIFY2(CBarResources::LoadMenu(&menu, id), qPrintable(name));
            clashes << mnemonicClashes(menu.menu(), QStringLiteral("menu %1").arg(id));
        }
        orv::toolkit::CommandBars* bars = m_run->frame->GetCommandBars();
        for (int i = 0; i < bars->count(); ++i) {
            orv::toolkit::CommandBar* bar = bars->bar(i);
            if (bar->kind() != orv::toolkit::BarKind::ToolBar)
                continue;
            for (orv::toolkit::Control* control : bar->controls()) {
                if (control->popupBar() && control->popupBar()->menu())
                    clashes << mnemonicClashes(control->popupBar()->menu(),
                                               bar->title() + QStringLiteral(" > ") + control->caption().remove(u'&'));
            }
        }
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QStringLiteral("\n"))));
    }

    // Mnemonics of the menus the frame tracks: a tab's, the tab bar's, the status bar's panes'.
    void mnemonicsOfTheFramesMenus()
    {
        MenuFrame* frame = m_run->frame;
        QStringList clashes;
        int seen = 0;
        frame->answer = 0;
        frame->watch = [&](QMenu* menu) {
            ++seen;
            clashes << mnemonicClashes(menu, QStringLiteral("tracked menu %1").arg(seen));
        };
        QVERIFY(showTheFramesMenus(frame, QPoint()));
        frame->watch = nullptr;
        QCOMPARE(seen, 5);
        // The bars' own menu of the toolbars, shown by the toolkit.
        orv::toolkit::CommandBars* bars = frame->GetCommandBars();
        QTimer catcher;
        catcher.setInterval(10);
        connect(&catcher, &QTimer::timeout, this, [&] {
            if (auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                ++seen;
                clashes << mnemonicClashes(shown, QStringLiteral("toolbar menu"));
                shown->close();
            }
        });
        catcher.start();
        for (int i = 0; i < bars->count() && seen == 5; ++i) {
            if (bars->bar(i)->kind() == orv::toolkit::BarKind::ToolBar && bars->bar(i)->isVisible())
                bars->showToolbarMenu(bars->bar(i), frame->mapToGlobal(QPoint(100, 100)));
        }
        catcher.stop();
        QCOMPARE(seen, 6);
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QStringLiteral("\n"))));
    }

    // A key shown beside a menu entry runs that entry: the menu bar as built and the menus the
    // frame shows at the pointer (a tab's, the tab bar's, the status bar panes'), as shown.
    void shownKeysRunTheirEntries()
    {
        MenuFrame* frame = m_run->frame;
        const orv::toolkit::ShortcutManager* shortcuts = frame->GetCommandBars()->shortcuts();
        QStringList wrong;
        QMap<QString, QString> seenTexts;
        // A menu already shown has run its update handlers; the others run them now.
        std::function<void(QMenu*, const QString&)> check = [&](QMenu* menu, const QString& where) {
            if (!menu->isVisible())
                emit menu->aboutToShow();
            const QList<QAction*> actions = menu->actions();
            for (QAction* action : actions) {
                if (action->isSeparator())
                    continue;
                const QString text = action->text();
                seenTexts.insert(where + QStringLiteral(" > ") + text.section(u'\t', 0, 0).remove(u'&').trimmed(), text);
                if (QMenu* sub = action->menu()) {
                    check(sub, where + QStringLiteral(" > ") + QString(text).remove(u'&'));
                    continue;
                }
                if (!text.contains(u'\t'))
                    continue;
                const int id = action->data().toInt();
                const QKeySequence keys = orv::toolkit::keysOfMenuText(text.section(u'\t', 1));
                if (keys.isEmpty() || shortcuts->commandFor(keys) != id)
                    wrong << QStringLiteral("%1: \"%2\" (command %3; the key runs %4)")
                                 .arg(where, text)
                                 .arg(id)
                                 .arg(keys.isEmpty() ? 0 : shortcuts->commandFor(keys));
            }
        };
        for (QAction* top : frame->GetCommandBars()->menuBar()->menuBar()->actions()) {
            if (QMenu* menu = top->menu())
                check(menu, top->text().remove(u'&'));
        }

        int tracked = 0;
        frame->tracksForReal = true;
        QTimer catcher;
        catcher.setInterval(10);
        connect(&catcher, &QTimer::timeout, this, [&] {
            if (auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                ++tracked;
                check(shown, QStringLiteral("tracked menu %1").arg(tracked));
                shown->close();
            }
        });
        catcher.start();
        QVERIFY(showTheFramesMenus(frame, frame->mapToGlobal(QPoint(100, 100))));
        catcher.stop();
        frame->tracksForReal = false;
        QCOMPARE(tracked, 5);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("\n"))));

        // The entries that showed another command's key, or a key that does nothing.
        QCOMPARE(seenTexts.value(QStringLiteral("tracked menu 1 > Close All But This")), QStringLiteral("Close All &But This"));
        QCOMPARE(seenTexts.value(QStringLiteral("tracked menu 2 > Tab Browser")),
                 QStringLiteral("Tab &Browser\t") + QKeySequence(QStringLiteral("Ctrl+Q")).toString(QKeySequence::NativeText));
        QCOMPARE(seenTexts.value(QStringLiteral("File > Duplicate Current Document")),
                 QStringLiteral("&Duplicate Current Document\t") + QKeySequence(QStringLiteral("Ctrl+K")).toString(QKeySequence::NativeText));
    }

    // Mnemonics of the page's menu over a link, a picture, a selection, all three, and none.
    void mnemonicsOfThePageMenu_data()
    {
        QTest::addColumn<bool>("link");
        QTest::addColumn<bool>("image");
        QTest::addColumn<QString>("selection");
        QTest::newRow("page") << false << false << QString();
        QTest::newRow("link") << true << false << QString();
        QTest::newRow("image") << false << true << QString();
        QTest::newRow("selection") << false << false << QStringLiteral("two");
        QTest::newRow("picture link with a selection") << true << true << QStringLiteral("one & two");
        QTest::newRow("editable text") << false << false << QStringLiteral("field");
    }
    void mnemonicsOfThePageMenu()
    {
        QFETCH(bool, link);
        QFETCH(bool, image);
        QFETCH(QString, selection);
        orv::webcontrol::ContextMenuInfo context;
        context.screenPos = m_view->mapToGlobal(QPoint(20, 20));
        context.selectedText = selection;
        if (link)
            context.linkUrl = m_server.url(QStringLiteral("/b.html"));
        context.image = image;
        // The kind as the engine tells it: the menu differs by kind.
        using Info = orv::webcontrol::ContextMenuInfo;
        context.kind = link ? Info::Anchor : image ? Info::Image : selection == QLatin1String("field") ? Info::Control
                     : !selection.isEmpty() ? Info::TextSelection : Info::Default;
        context.editFlags = Info::CanUndo | Info::CanCut | Info::CanCopy | Info::CanPaste | Info::CanDelete | Info::CanSelectAll;
        QVERIFY(m_view->ShowContextMenu(*m_view->GetBrowserApp(), context));
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr);
        const QStringList clashes = mnemonicClashes(menu, QStringLiteral("page menu"));
        menu->close();
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QStringLiteral("\n"))));
    }

    // Mnemonics of the folder and feed panes' menus.
    void mnemonicsOfThePaneMenus()
    {
        for (bool feeds : {false, true}) {
            CFileTreeCtrl tree;
            if (feeds)
                tree.SetFeedMode();
            std::unique_ptr<QMenu> menu(tree.BuildContextMenu());
            QVERIFY(menu);
            const QStringList clashes = mnemonicClashes(menu.get(), feeds ? QStringLiteral("feeds") : QStringLiteral("folders"));
            QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QStringLiteral("\n"))));
        }
    }

private:
    // The menus the frame shows, as the user opens them: a tab's (at tabPoint), the tab bar's
    // (beside its New Tab button), the zoom, pop-up blocker and Safety menus.
    static bool showTheFramesMenus(MenuFrame* frame, const QPoint& tabPoint)
    {
        if (frame->OnTabBarMouse(WM_RBUTTONDOWN, tabPoint, 1) != LRESULT(1))
            return false;
        QWidget* newTab = frame->m_pTabBarButtons[3] ? frame->m_pTabBarButtons[3]->widget() : nullptr;
        if (!newTab)
            return false;
        const QPoint free = newTab->mapToGlobal(QPoint(newTab->width() + 10, newTab->height() / 2));
        if (frame->OnTabBarMouse(WM_RBUTTONDOWN, free, -1) != LRESULT(1))
            return false;
        frame->ShowZoomMenu();
        frame->ShowPopupBlockerMenu();
        frame->ShowSafetyMenu();
        return true;
    }

    void checkRouted(const QList<Source>& entries)
    {
        QStringList missing;
        for (const Source& entry : entries) {
            if (leftOut(entry.id) || kLists.count(entry.id) || kNoCommand.count(entry.id))
                continue;
            if (!routed(m_run->frame, entry.id))
                missing << QStringLiteral("%1 (%2)").arg(entry.id).arg(entry.where);
        }
        missing.removeDuplicates();
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no handler: ") + missing.join(QStringLiteral("; "))));
    }

    orvtest::HttpServer m_server;
    std::unique_ptr<Run> m_run;
    COrvView* m_view = nullptr;
};

ORV_TEST_MAIN(TestCommandTableWeb)
#include "tst_command_table_web.moc"
