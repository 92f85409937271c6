// Text of pages and of the user where the program's menus, buttons and tabs show it: a page
// titled "Fish & Chips &Co", whose address holds "&" and whose feed's title does too, added to
// the favorites as the user adds it, is listed by that name in the Favorites menu, on the
// favorites bar, on its tab (elided too) and in the tab list, by its address in the tab history
// and by its feed's title in the feeds pane; a favorites folder named with "&" too. Each shows
// the text as it stands, and the letter after an "&" is no key of it.

#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "ShownMenu.h"
#include "TestEnvironment.h"

#include "commands/CommandIds.h"
#include "frame/MainFrame.h"
#include "tabs/TabOpening.h"
#include "navigation/ComboBoxURL.h"
#include "navigation/FavoriteControls.h"
#include "navigation/FavoritesPane.h"
#include "view/OrvView.h"

#include "platform/framework/Dialog.h"
#include "platform/framework/WindowMessages.h"
#include "platform/os/KnownFolders.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/Control.h"
#include "platform/toolkit/TabWorkspace.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QProxyStyle>
#include <QSet>
#include <QSignalSpy>
#include <QStyleOptionMenuItem>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

using orv::toolkit::CommandBar;
using orv::toolkit::Control;

namespace {

const QString kTitle = QStringLiteral("Fish & Chips &Co");
const QString kFolder = QStringLiteral("Pubs & Bars &Inns");
const QString kFeedTitle = QStringLiteral("Fish & Chips &News");
const QString kPage = QStringLiteral("/fish.html?fish=1&chips=2");
constexpr int kFavoritesList = 32815;
constexpr int kTabHistory = 32854;
constexpr int kAddFeed = 1005;

// A text as a widget that reads mnemonics draws it: "&&" one "&", a single "&" not drawn (it
// underlines the character after it).
QString asDrawn(const QString& text)
{
    QString drawn;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&' && ++i == text.size())
            break;
        drawn += text.at(i);
    }
    return drawn;
}

// The characters that follow an "&" in a text: the keys a mnemonic reading would take.
QList<Qt::Key> keysAfterAmpersands(const QString& text)
{
    QList<Qt::Key> keys;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) == u'&')
            keys << Qt::Key(QKeySequence(text.at(i + 1).toUpper())[0].key());
    }
    return keys;
}

// The texts a widget has its style draw, as they are drawn.
class DrawnTexts : public QProxyStyle
{
public:
    QStringList of(QWidget* widget)
    {
        m_texts.clear();
        widget->setStyle(this);
        widget->grab();
        widget->setStyle(nullptr);
        return m_texts;
    }
    // What the last grab handed the style raw, as the widget gave it.
    QStringList raw() const { return m_raw; }

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole role) const override
    {
        record(text, flags & Qt::TextShowMnemonic);
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, role);
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        // A menu draws its entries' text itself, with mnemonics.
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option); item && element == CE_MenuItem)
            record(item->text.section(u'\t', 0, 0), true);
        QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    void record(const QString& text, bool mnemonics) const
    {
        m_raw << text;
        m_texts << (mnemonics ? asDrawn(text) : text);
    }
    mutable QStringList m_texts;
    mutable QStringList m_raw;
};

// Alt and each key pressed on the window; the menus that opened meanwhile (each closed).
int menusOpenedByAltKeys(QWidget* window, const QList<Qt::Key>& keys)
{
    int menus = 0;
    const auto closeShown = [&menus] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            ++menus;
            popup->close();
        }
    };
    // A button's menu runs a loop of its own until it closes.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, closeShown);
    closer.start(10);
    for (Qt::Key key : keys)
        QTest::keyClick(window, key, Qt::AltModifier);
    closer.stop();
    closeShown();
    return menus;
}

Control* findIn(const QList<Control*>& controls, int id, bool popup)
{
    for (Control* control : controls) {
        if (control->id() == id && (!popup || control->popupBar()))
            return control;
    }
    return nullptr;
}

} // namespace

class TestPageText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_run.reset(); }

    void shownAsItStandsInMenus_data();
    void shownAsItStandsInMenus();
    void shownAsItStandsOnTheFavoritesBar();
    void shownAsItStandsOnItsTab_data();
    void shownAsItStandsOnItsTab();

private:
    CMainFrame* frame() const { return m_run->frame; }
    orv::toolkit::TabWorkspace* workspace() const { return frame()->findChild<orv::toolkit::TabWorkspace*>(); }
    void pop(CommandBar* popup)
    {
        popup->menu()->popup(frame()->mapToGlobal(QPoint(40, 40)));
    }

    orvtest::HttpServer m_server;
    std::unique_ptr<mainframe_test::ShownFrame> m_run;
    COrvView* m_view = nullptr;
};

void TestPageText::initTestCase()
{
    mainframe_test::appWithTabs();
    QVERIFY(m_server.isListening());
    m_server.addPage(QStringLiteral("/fish.html"),
                     "<html><head><title>Fish &amp; Chips &amp;Co</title>"
                     "<link rel=\"alternate\" type=\"application/rss+xml\" title=\"Fish &amp; Chips &amp;News\" "
                     "href=\"/news.xml\"></head><body><p>Fried</p></body></html>");
    m_server.addPage(QStringLiteral("/second.html"), "<html><head><title>Second</title></head><body></body></html>");
    // A folder of the user's, named as the user named it.
    QVERIFY(QDir().mkpath(orv::os::favoritesFolder() + kFolder));

    m_run = std::make_unique<mainframe_test::ShownFrame>();
    QVERIFY(m_run->created);
    QVERIFY(QTest::qWaitForWindowActive(frame()));
    // The page is reached from another, so the tab's history holds its address.
    m_view = mainframe_test::openTab(m_server.url(QStringLiteral("/second.html")));
    QVERIFY(m_view);
    QSignalSpy done(m_view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
    m_view->Navigate2(m_server.url(kPage).toString());
    QVERIFY(browsertest::waitForTopLevel(done, m_server.url(kPage)));
    QTRY_COMPARE(m_view->GetOrvDoc()->GetTitle(), kTitle);
    QTRY_VERIFY(!m_view->m_arrFeeds.isEmpty());

    // Ctrl+D, and OK to the name the dialog offers.
    CDialogResponder dialogs;
    dialogs.queueAnswer(IDOK);
    QTest::keyClick(frame(), Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(dialogs.templates().size(), 1);
    QVERIFY(QFileInfo::exists(orv::os::favoritesFolder() + kTitle + QStringLiteral(".url")));
}

void TestPageText::shownAsItStandsInMenus_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("text");
    QTest::newRow("the favorite in the Favorites menu") << "favorites" << kTitle;
    QTest::newRow("the folder in the Favorites menu") << "favorites" << kFolder;
    QTest::newRow("the address in the tab history") << "history" << m_server.url(kPage).toString();
    QTest::newRow("the tab in the tab list") << "tab list" << QStringLiteral("1: ") + kTitle;
    QTest::newRow("the page's feed in the feeds pane") << "feeds" << kFeedTitle;
    QTest::newRow("the site in the address box's site menu") << "site" << kTitle;
}

void TestPageText::shownAsItStandsInMenus()
{
    QFETCH(QString, place);
    QFETCH(QString, text);
    std::function<void()> open;
    if (place == QLatin1String("favorites") || place == QLatin1String("history")) {
        // The menu bar's Favorites menu; View > Go To > Tab History.
        const int listId = place == QLatin1String("favorites") ? kFavoritesList : kTabHistory;
        Control* list = frame()->m_pMenuBar->findControl(listId, true);
        QVERIFY(list && list->parentBar()->menu());
        open = [this, list] { pop(list->parentBar()); };
    } else if (place == QLatin1String("tab list")) {
        // A right click on the tab.
        open = [this] {
            QTabBar* bar = workspace()->tabBar();
            const QPoint onTab = bar->tabRect(0).center();
            QTest::mousePress(bar, Qt::RightButton, {}, onTab);
            QTest::mouseRelease(bar, Qt::RightButton, {}, onTab);
        };
    } else if (place == QLatin1String("site")) {
        // A click on the site's icon in the address box.
        QLineEdit* edit = GetAddressCombo()->lineEdit();
        QToolButton* icon = nullptr;
        for (QToolButton* button : edit->findChildren<QToolButton*>()) {
            if (button->defaultAction() && edit->actions().contains(button->defaultAction()))
                icon = button;
        }
        QVERIFY(icon);
        open = [icon] { QTest::mouseClick(icon, Qt::LeftButton); };
    } else {
        // View > Feeds, then the drop-down of its Add Feed button.
        if (!frame()->findChild<CPaneRSSView*>() || !frame()->findChild<CPaneRSSView*>()->isVisible())
            frame()->SendMessage(WM_COMMAND, ID_VIEW_RSS);
        QTRY_VERIFY(frame()->findChild<CPaneRSSView*>() && frame()->findChild<CPaneRSSView*>()->ToolBar());
        CommandBar* paneBar = frame()->findChild<CPaneRSSView*>()->ToolBar();
        Control* split = findIn(paneBar->controls(), kAddFeed, true);
        QVERIFY(split);
        open = [this, split] { pop(split->popupBar()); };
    }

    QStringList drawn;
    QString raw;
    bool found = false;
    int triggered = -1;
    const auto readEntry = [&](QMenu* menu) {
        DrawnTexts style;
        drawn = style.of(menu);
        QAction* entry = nullptr;
        for (QAction* action : menu->actions()) {
            if (asDrawn(action->text().section(u'\t', 0, 0)) == text)
                entry = action;
        }
        found = entry != nullptr;
        if (!entry)
            return;
        raw = entry->text();
        // The letters after the "&"s, pressed in the open menu, do not choose the entry; a
        // letter that is the key of one of the program's own entries is left out, that entry
        // would take it.
        QSet<int> taken;
        for (QAction* action : menu->actions()) {
            if (action != entry && !QKeySequence::mnemonic(action->text()).isEmpty())
                taken << (QKeySequence::mnemonic(action->text())[0].key() & ~Qt::AltModifier);
        }
        QSignalSpy chosen(entry, &QAction::triggered);
        for (Qt::Key key : keysAfterAmpersands(text)) {
            if (!taken.contains(key))
                QTest::keyClick(menu, key);
        }
        triggered = int(chosen.count());
    };
    const bool shown = shownmenu::onShownMenu(open, [&](QMenu* menu) {
        readEntry(menu);
        menu->close();
    });
    QVERIFY(shown);
    QVERIFY2(found, qPrintable(drawn.join(u'|')));
    QVERIFY2(drawn.contains(text), qPrintable(drawn.join(u'|')));
    QVERIFY2(QKeySequence::mnemonic(raw).isEmpty(), qPrintable(raw));
    QCOMPARE(triggered, 0);
}

void TestPageText::shownAsItStandsOnTheFavoritesBar()
{
    auto* bar = qobject_cast<CFavoritesToolBar*>(frame()->m_pFavoritesBar);
    QVERIFY(bar);
    bar->setVisible(true);
    bar->FillFavorites();
    const auto buttonOf = [&](const QString& name) -> QToolButton* {
        for (Control* control : bar->controls()) {
            if (asDrawn(control->action()->text()) == name)
                return qobject_cast<QToolButton*>(control->widget());
        }
        return nullptr;
    };
    for (const QString& name : {kTitle, kFolder}) {
        QToolButton* button = buttonOf(name);
        QVERIFY2(button, qPrintable(name));
        QTRY_VERIFY(button->isVisible());
        DrawnTexts style;
        const QStringList drawn = style.of(button);
        QVERIFY2(drawn.contains(name), qPrintable(drawn.join(u'|')));
        QVERIFY2(QKeySequence::mnemonic(button->text()).isEmpty(), qPrintable(button->text()));

        // Alt and a letter after an "&" press no button.
        QSignalSpy pressed(button, &QToolButton::pressed);
        QSignalSpy clicked(button, &QToolButton::clicked);
        QCOMPARE(menusOpenedByAltKeys(frame(), keysAfterAmpersands(name)), 0);
        QCOMPARE(pressed.count() + clicked.count(), 0);
    }
}

void TestPageText::shownAsItStandsOnItsTab_data()
{
    QTest::addColumn<int>("frameWidth");
    QTest::newRow("whole") << 1800;
    QTest::newRow("elided") << 500;
}

void TestPageText::shownAsItStandsOnItsTab()
{
    QFETCH(int, frameWidth);
    orv::toolkit::TabWorkspace* tabs = workspace();
    QVERIFY(tabs);
    // Another tab for the keys to leave active, and room for the tabs as the row says.
    while (tabs->count() < 4)
        QVERIFY(mainframe_test::openTab(m_server.url(QStringLiteral("/second.html"))));
    frame()->resize(frameWidth, frame()->height());
    const int index = tabs->indexOf(m_view->GetParentFrame()->GetSafeHwnd());
    QVERIFY(index >= 0);
    QTabBar* bar = tabs->tabBar();
    QTRY_VERIFY(bar->isVisible());

    // The page's tab chosen, so that the bar shows it however little room it has.
    QWidget* other = tabs->activeChild();
    tabs->activate(tabs->childAt(index));
    DrawnTexts style;
    const QStringList drawn = style.of(bar);
    QCOMPARE(tabs->tabText(index), kTitle);
    QStringList ours;
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        if (drawn.at(i).startsWith(u'F'))
            ours << style.raw().at(i);
    }
    QVERIFY2(ours.size() == 1, qPrintable(drawn.join(u'|')));
    const QString shownText = asDrawn(ours.first());
    if (frameWidth > 1000) {
        QCOMPARE(shownText, kTitle);
    } else {
        QVERIFY2(shownText.endsWith(u'\u2026') && kTitle.startsWith(shownText.chopped(1)), qPrintable(shownText));
    }
    // Nothing of the title is read as a mnemonic, cut or whole.
    QVERIFY2(QKeySequence::mnemonic(ours.first()).isEmpty(), qPrintable(ours.first()));

    // Alt and a letter after an "&" leave the active tab where it is.
    QVERIFY(other != tabs->childAt(index));
    tabs->activate(other);
    QCOMPARE(menusOpenedByAltKeys(frame(), keysAfterAmpersands(kTitle)), 0);
    QCOMPARE(tabs->activeChild(), other);
}

ORV_TEST_MAIN(TestPageText)
#include "tst_pagetext_web.moc"
