// Commands run the way the user reaches them, on real tabs: the Tab Browser, the sound switch,
// the default-browser entry, security information and the zone, Save As, printing, the
// thumbnail, the page menu's encodings, help, the middle click on a tab and the Themes button.

#include "BrowserTestKit.h"
#include "CommandReach.h"
#include "FakeDesktopSettings.h"
#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "TestEnvironment.h"

#include "frame/MainFrame.h"
#include "frame/PT_StatusBar.h"
#include "frame/QuickTabs.h"
#include "navigation/ComboBoxURL.h"
#include "frame/DefaultBrowser.h"
#include "updates/UpdateFlags.h"
#include "settings/FrameSettings.h"
#include "system/AudioMute.h"
#include "tabs/Tabs.h"
#include "view/OrvDoc.h"
#include "view/OrvView.h"
#include "view/PrintPreviewWindow.h"
#include "view/ViewSettings.h"

#include "platform/framework/MessageBox.h"
#include "platform/toolkit/StatusBar.h"
#include "platform/toolkit/TabWorkspace.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPdfDocument>
#include <QPdfView>
#include <QPrinter>
#include <QSignalSpy>
#include <QStyleOptionMenuItem>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace commandreach;
using mainframe_test::openTab;

namespace {

constexpr int ID_TAB_BROWSER = 34014;
constexpr int ID_SOUND = 57516;
constexpr int ID_DEFAULT_BROWSER = 32802;

QByteArray page(const QByteArray& title)
{
    return "<html><head><link rel=\"icon\" href=\"data:,\"><title>" + title + "</title></head><body><p>" + title
           + " text</p></body></html>";
}

bool quickTabsOpen(CMainFrame* frame) { return frame->m_pQuickTabs && frame->m_pQuickTabs->isVisible(); }

void closeQuickTabs(CMainFrame* frame)
{
    frame->CloseQuickTabs(WM_KEYDOWN);
    QTRY_VERIFY(!CDlgQuickTabs::s_bOpen);
}

QList<orv::webcontrol::WebBrowser*> allBrowsers(CMainFrame* frame)
{
    QList<orv::webcontrol::WebBrowser*> browsers;
    for (CMDIChildWnd* child : frame->MDIGetChildren()) {
        if (auto* view = dynamic_cast<COrvView*>(child->GetActiveView()); view && view->GetBrowserApp())
            browsers << view->GetBrowserApp();
    }
    return browsers;
}

// A click on the status bar's pane, as the mouse gives it.
void clickPane(CMainFrame* frame, int id)
{
    orv::toolkit::StatusBarPane* pane = frame->GetStatusBar()->findPane(id);
    QVERIFY(pane);
    QWidget* widget = pane->widget();
    QVERIFY(widget && widget->isVisible());
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// The desktop's default-browser setting: "no" until it is set.
class DesktopDefaultBrowser : public FakeDesktopSettings
{
public:
    explicit DesktopDefaultBrowser(int setCode)
        : FakeDesktopSettings(QStringLiteral("if [ -f '%1/set' ]; then echo yes; else echo no; fi; exit 0"),
                              setLines(QString::number(setCode)))
    {
    }

private:
    static QString setLines(const QString& code)
    {
        return QStringLiteral("[ ") + code + QStringLiteral(" -eq 0 ] && touch '%1/set'; exit ") + code;
    }
};

} // namespace

class TestCommandReachWeb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(mainframe_test::writeEncodingList("[Encoding]\r\nline0=utf-8,Unicode (UTF-8)\r\nline1=windows-1251,Cyrillic (Windows)\r\n"));
        mainframe_test::appWithTabs();
        QVERIFY(m_server.isListening());
        m_server.addPage(QStringLiteral("/a.html"), page("Page A"));
        m_server.addPage(QStringLiteral("/b.html"), page("Page B"));
        m_server.addPage(QStringLiteral("/c.html"), page("Page C"));
        m_server.addPage(QStringLiteral("/news.html"), page("News: today"));
    }

    void init()
    {
        g_Settings = FrameSettings();
        g_ViewSettings = ViewSettings();
        g_bInternetConnected = FALSE;
        UnmuteSound();
    }

    void tabBrowserFromMenuKeyAndTabBarMenu()
    {
        Run run;
        QVERIFY(run.created);
        QVERIFY(openTab(m_server.url(QStringLiteral("/a.html"))));
        // One tab: nothing to browse.
        QVERIFY(!clickMenuEntry(run.frame, ID_TAB_BROWSER));
        QVERIFY(pressKeyOf(run.frame, ID_TAB_BROWSER));
        QVERIFY(!quickTabsOpen(run.frame));

        QVERIFY(openTab(m_server.url(QStringLiteral("/b.html"))));
        QVERIFY(clickMenuEntry(run.frame, ID_TAB_BROWSER));
        QVERIFY(quickTabsOpen(run.frame));
        closeQuickTabs(run.frame);

        QVERIFY(pressKeyOf(run.frame, ID_TAB_BROWSER));
        QVERIFY(quickTabsOpen(run.frame));
        closeQuickTabs(run.frame);

        // The tab bar's own menu, right of the New Tab button.
        run.frame->answer = ID_TAB_BROWSER;
        QWidget* newTab = run.frame->m_pTabBarButtons[3] ? run.frame->m_pTabBarButtons[3]->widget() : nullptr;
        QVERIFY(newTab);
        const QPoint free = newTab->mapToGlobal(QPoint(newTab->width() + 10, newTab->height() / 2));
        QCOMPARE(run.frame->OnTabBarMouse(WM_RBUTTONDOWN, free, -1), LRESULT(1));
        QVERIFY(!run.frame->shown.isEmpty() && run.frame->shown.last().contains(ID_TAB_BROWSER));
        QVERIFY(quickTabsOpen(run.frame));
        closeQuickTabs(run.frame);
    }

    void soundSwitchMutesEveryPage()
    {
        Run run;
        QVERIFY(run.created);
        QVERIFY(openTab(m_server.url(QStringLiteral("/a.html"))));
        QVERIFY(openTab(m_server.url(QStringLiteral("/b.html"))));
        QCOMPARE(stateOf(run.frame, ID_SOUND).check, 1);
        for (auto* browser : allBrowsers(run.frame))
            QVERIFY(!browser->IsAudioMuted());

        // F12: every page is muted, a tab opened afterwards too.
        QVERIFY(pressKeyOf(run.frame, ID_SOUND));
        QCOMPARE(stateOf(run.frame, ID_SOUND).check, 0);
        QVERIFY(openTab(m_server.url(QStringLiteral("/c.html"))));
        const auto browsers = allBrowsers(run.frame);
        QCOMPARE(browsers.size(), 3);
        for (auto* browser : browsers)
            QVERIFY(browser->IsAudioMuted());

        // The View menu's toggle turns it on again, the status bar's pane off.
        QVERIFY(clickMenuEntry(run.frame, ID_SOUND));
        for (auto* browser : allBrowsers(run.frame))
            QVERIFY(!browser->IsAudioMuted());
        clickPane(run.frame, ID_SOUND);
        for (auto* browser : allBrowsers(run.frame))
            QVERIFY(browser->IsAudioMuted());
        QCOMPARE(stateOf(run.frame, ID_SOUND).check, 0);
    }

    void makeDefaultBrowser_data()
    {
        QTest::addColumn<int>("setCode");
        QTest::newRow("desktop takes it") << 0;
        QTest::newRow("desktop refuses") << 1;
    }
    void makeDefaultBrowser()
    {
        QFETCH(int, setCode);
        DesktopDefaultBrowser desktop(setCode);
        CMessageBoxResponder boxes;
        Run run;
        QVERIFY(run.created);
        QCOMPARE(stateOf(run.frame, ID_DEFAULT_BROWSER).enabled, true);
        QCOMPARE(stateOf(run.frame, ID_DEFAULT_BROWSER).check, 0);
        QVERIFY(clickMenuEntry(run.frame, ID_DEFAULT_BROWSER));
        QVERIFY(desktop.calls().contains(QStringLiteral("set default-web-browser orvella.desktop")));
        // The maker's page opens either way.
        QCOMPARE(run.frame->GetTabCount(), 1);
        if (setCode == 0) {
            QCOMPARE(boxes.count(), 0);
            QCOMPARE(stateOf(run.frame, ID_DEFAULT_BROWSER).enabled, false);
            QCOMPARE(stateOf(run.frame, ID_DEFAULT_BROWSER).check, 1);
            QVERIFY(!clickMenuEntry(run.frame, ID_DEFAULT_BROWSER));
        } else {
            QCOMPARE(boxes.count(), 1);
            QVERIFY(boxes.last().text.contains(QLatin1String("could not be made your default browser")));
            QCOMPARE(stateOf(run.frame, ID_DEFAULT_BROWSER).enabled, true);
            QCOMPARE(stateOf(run.frame, ID_DEFAULT_BROWSER).check, 0);
        }
    }

    void securityInformationAndZone()
    {
        g_bInternetConnected = TRUE;
        CMessageBoxResponder boxes;
        Run run;
        QVERIFY(run.created);
        QVERIFY(openTab(m_server.url(QStringLiteral("/a.html"))));
        // Tools > Filters > Security Information.
        QVERIFY(clickMenuEntry(run.frame, 50210));
        QCOMPARE(boxes.count(), 1);
        const QString text = boxes.last().text;
        QVERIFY2(text.contains(QLatin1String("127.0.0.1")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("not secure")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("No security certificate information found.")), qPrintable(text));
        // The certificate pane and the address box's label say the same.
        clickPane(run.frame, 54114);
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.last().text, text);
        run.frame->GetAddressBoxHost()->ShowSecurityInformation();
        QCOMPARE(boxes.count(), 3);
        QCOMPARE(boxes.last().text, text);
        // The zone pane: the loopback address is the local intranet.
        clickPane(run.frame, 54116);
        QTRY_COMPARE(boxes.count(), 4);
        QVERIFY2(boxes.last().text.contains(QLatin1String("Security zone: ")), qPrintable(boxes.last().text));
        QVERIFY2(boxes.last().text.contains(QLatin1String("127.0.0.1")), qPrintable(boxes.last().text));
    }

    void saveAsSavesThePage()
    {
        Run run;
        QVERIFY(run.created);
        QVERIFY(openTab(m_server.url(QStringLiteral("/news.html"))));
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("saved.mht"));
        QString proposed;
        DialogAnswer<QFileDialog> answer([&](QFileDialog* dialog) {
            proposed = dialog->selectedFiles().value(0);
            typeFileName(dialog, target);
            static_cast<QDialog*>(dialog)->accept();
        });
        QVERIFY(clickMenuEntry(run.frame, 57604));
        QVERIFY(answer.seen());
        // Named after the title, the ':' made a blank.
        QCOMPARE(QFileInfo(proposed).fileName(), QStringLiteral("News  today.mht"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(target).size() > 0, 20000);
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains("News: today text"));
    }

    void printToAPdfFileWithoutAPrinter()
    {
        CMessageBoxResponder boxes;
        Run run;
        QVERIFY(run.created);
        QVERIFY(openTab(m_server.url(QStringLiteral("/a.html"))));
        // Print Setup: the page setup the print then uses.
        bool landscape = false;
        DialogAnswer<QPageSetupDialog> setup([&](QPageSetupDialog* dialog) {
            dialog->printer()->setPageOrientation(QPageLayout::Landscape);
            landscape = true;
            dialog->reject();
        });
        QVERIFY(clickMenuEntry(run.frame, 57606));
        QVERIFY(setup.seen());
        QVERIFY(landscape);

        // Print Preview shows the page.
        int previewPages = 0;
        const auto pagesDrawn = [](PrintPreviewWindow* dialog) {
            return dialog->Pages()->document() && dialog->Pages()->document()->pageCount() > 0;
        };
        DialogAnswer<PrintPreviewWindow> preview(
            [&](PrintPreviewWindow* dialog) {
                if (QPdfDocument* pages = dialog->Pages()->document())
                    previewPages = pages->pageCount();
                dialog->reject();
            },
            60000, pagesDrawn);
        QVERIFY(clickMenuEntry(run.frame, 57609));
        // The pages are prepared after the command returns.
        QTRY_VERIFY_WITH_TIMEOUT(preview.seen(), 60000);
        QVERIFY(previewPages > 0);

        // Print: the dialog offers a PDF file; the file is written.
        QString offered;
        DialogAnswer<QPrintDialog> print([&](QPrintDialog* dialog) {
            offered = dialog->printer()->outputFileName();
            static_cast<QDialog*>(dialog)->accept();
        });
        QVERIFY(clickMenuEntry(run.frame, 57607));
        QTRY_VERIFY_WITH_TIMEOUT(print.seen(), 20000);
        QVERIFY2(offered.endsWith(QLatin1String("/Page A.pdf")), qPrintable(offered));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(offered).size() > 0, 20000);
        QFile pdf(offered);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
        QCOMPARE(boxes.count(), 0);
    }

    void saveThumbnailToFile()
    {
        CMessageBoxResponder boxes;
        Run run;
        QVERIFY(run.created);
        QVERIFY(openTab(m_server.url(QStringLiteral("/news.html"))));
        QTemporaryDir folder;
        QString proposed;
        DialogAnswer<QFileDialog> answer([&](QFileDialog* dialog) {
            proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
            typeFileName(dialog, folder.filePath(QStringLiteral("thumb")));
            static_cast<QDialog*>(dialog)->accept();
        });
        QVERIFY(clickMenuEntry(run.frame, 720));
        QVERIFY(answer.seen());
        QCOMPARE(proposed, QStringLiteral("News  today"));
        QCOMPARE(boxes.count(), 0);
        const QImage saved(folder.filePath(QStringLiteral("thumb.png")));
        QVERIFY(!saved.isNull());
        QCOMPARE(saved.width(), 222);
        QVERIFY(saved.height() > 0 && saved.height() <= 140);
    }

    void pageMenuOffersTheEncodings()
    {
        Run run;
        QVERIFY(run.created);
        COrvView* view = openTab(m_server.url(QStringLiteral("/a.html")));
        QVERIFY(view);
        orv::webcontrol::ContextMenuInfo context;
        context.screenPos = view->mapToGlobal(QPoint(20, 20));
        context.selectedText = QStringLiteral("text");
        view->ShowContextMenu(*view->GetBrowserApp(), context);
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr);
        QMenu* encoding = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->menu() && action->text().remove(u'&') == QLatin1String("Encoding"))
                encoding = action->menu();
        }
        QVERIFY(encoding);
        QStringList texts;
        QAction* cyrillic = nullptr;
        for (QAction* action : encoding->actions()) {
            if (action->isSeparator())
                continue;
            texts << action->text();
            if (action->data().toInt() == 8194)
                cyrillic = action;
        }
        QCOMPARE(texts, (QStringList{"Auto Select", "Unicode (UTF-8)", "Cyrillic (Windows)"}));
        QVERIFY(cyrillic && !cyrillic->isChecked());
        QSignalSpy reloaded(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        cyrillic->trigger();
        menu->close();
        QCOMPARE(view->m_nEncodingId, 8194);
        QVERIFY(browsertest::waitForTopLevel(reloaded));
    }

    void helpOpensOurOwnPageInATab()
    {
        CMessageBoxResponder boxes;
        Run run;
        QVERIFY(run.created);
        QVERIFY(pressKeyOf(run.frame, 57043));
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(run.frame->GetTabCount(), 1);
        auto* view = dynamic_cast<COrvView*>(run.frame->GetActiveTabView());
        QVERIFY(view);
        QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        if (view->GetBrowserApp()->LocationName().isEmpty())
            QVERIFY(browsertest::waitForTopLevel(done));
        QVERIFY(view->GetOrvDoc()->GetUrl().endsWith(QLatin1String("/FennickHelp/index.htm")));
        QCOMPARE(view->GetBrowserApp()->LocationName(), QStringLiteral("Orvella Help"));
    }

    void middleClickOnAnInactiveTabKeepsTheActiveTab()
    {
        Run run;
        QVERIFY(run.created);
        QVERIFY(openTab(m_server.url(QStringLiteral("/a.html"))));
        QVERIFY(openTab(m_server.url(QStringLiteral("/b.html"))));
        COrvView* active = openTab(m_server.url(QStringLiteral("/c.html")));
        QVERIFY(active);
        orv::toolkit::TabWorkspace* workspace = run.frame->GetTabClient()->GetWorkspace();
        QCOMPARE(workspace->count(), 3);
        QCOMPARE(run.frame->OnTabBarMouse(WM_MBUTTONDOWN, QPoint(), 0), LRESULT(1));
        QTRY_COMPARE(workspace->count(), 2);
        QCOMPARE(run.frame->GetActiveTabView(), active);
        // Middle click on the active tab closes it.
        QCOMPARE(run.frame->OnTabBarMouse(WM_MBUTTONDOWN, QPoint(), 1), LRESULT(1));
        QTRY_COMPARE(workspace->count(), 1);
    }

    void themesButtonCyclesTheTheme()
    {
        Run run;
        QVERIFY(run.created);
        run.frame->SetTheme(2);
        orv::toolkit::Control* themes = run.frame->m_pAppearanceBar->findControl(4010);
        QVERIFY(themes);
        auto* button = qobject_cast<QToolButton*>(themes->widget());
        QVERIFY(button);
        if (!button->isVisible())
            run.frame->m_pAppearanceBar->setVisible(true);
        QTRY_VERIFY(button->isVisible());
        QCOMPARE(button->popupMode(), QToolButton::MenuButtonPopup);
        // The click left of the arrow.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
        QCOMPARE(g_Settings.Theme, 3);
        run.frame->SetTheme(6);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
        QCOMPARE(g_Settings.Theme, 0);
    }

    // Commands with nothing to show: File > Properties is greyed; the privacy report, from the
    // menu and from the status bar's button, tells the user why there is none.
    void commandsWithNothingToShowSaySo()
    {
        CMessageBoxResponder boxes;
        Run run;
        QVERIFY(run.created);
        QVERIFY(openTab(m_server.url(QStringLiteral("/a.html"))));
        QVERIFY(!clickMenuEntry(run.frame, 132));
        QVERIFY(!stateOf(run.frame, 132).enabled);
        QCOMPARE(boxes.count(), 0);
        // Tools > Filters > Privacy Report.
        QVERIFY(clickMenuEntry(run.frame, 57055));
        QCOMPARE(boxes.count(), 1);
        const QString text = boxes.last().text;
        QVERIFY2(text.contains(QLatin1String("no privacy report")), qPrintable(text));
        clickPane(run.frame, 54113);
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.last().text, text);
    }

    // View > Skins and the Appearance bar's Skins button on a fresh profile: one greyed entry
    // says there are none, instead of an empty menu.
    void skinsMenusWithoutSkins()
    {
        Run run;
        QVERIFY(run.created);
        orv::toolkit::Control* inMenuBar = run.frame->GetCommandBars()->menuBar()->findControl(49031, true);
        QVERIFY(inMenuBar && inMenuBar->action());
        QMenu* viewSkins = nullptr;
        for (QObject* holder : inMenuBar->action()->associatedObjects()) {
            if (auto* menu = qobject_cast<QMenu*>(holder))
                viewSkins = menu;
        }
        orv::toolkit::Control* button = run.frame->m_pAppearanceBar->findControl(700);
        QVERIFY(button && button->popupBar());
        for (QMenu* menu : {viewSkins, button->popupBar()->menu()}) {
            QVERIFY(menu);
            emit menu->aboutToShow();
            QStringList shown;
            for (QAction* action : menu->actions()) {
                if (action->isVisible() && !action->isSeparator())
                    shown << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (greyed)"));
            }
            QCOMPARE(shown, QStringList{QStringLiteral("(no skins found) (greyed)")});
        }
    }

    // View > Page Content > Images is a checked entry the menu draws with its check, not an
    // icon in its place; the check follows the setting.
    void imagesEntryShowsItsCheck()
    {
        struct MenuPeek : QMenu
        {
            using QMenu::initStyleOption;
        };
        // The switch tells that it applies to pages loaded from now on.
        CMessageBoxResponder boxes;
        Run run;
        QVERIFY(run.created);
        QVERIFY(openTab(m_server.url(QStringLiteral("/a.html"))));
        orv::toolkit::Control* control = run.frame->GetCommandBars()->menuBar()->findControl(32836, true);
        QAction* images = control ? control->action() : nullptr;
        QVERIFY(images);
        QMenu* menu = nullptr;
        for (QObject* holder : images->associatedObjects()) {
            if (auto* found = qobject_cast<QMenu*>(holder))
                menu = found;
        }
        QVERIFY(menu);
        for (bool on : {true, false}) {
            emit menu->aboutToShow();
            // What the menu hands the style to draw for the entry.
            QStyleOptionMenuItem drawn;
            static_cast<MenuPeek*>(menu)->initStyleOption(&drawn, images);
            QCOMPARE(drawn.checkType, QStyleOptionMenuItem::NonExclusive);
            QCOMPARE(drawn.checked, on);
            QVERIFY(drawn.icon.isNull());
            images->trigger();
        }
    }

private:
    orvtest::HttpServer m_server;
};

ORV_TEST_MAIN(TestCommandReachWeb)
#include "tst_command_reach_web.moc"
