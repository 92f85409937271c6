// Commands run the way the user reaches them, on real tabs: the Tab Browser, the sound switch,
// the default-browser entry, security information and the zone, Save As, printing, the
// thumbnail, the page menu's encodings, help, the middle click on a tab and the Themes button.

#include "BrowserTestKit.h"
#include "CommandReach.h"
#include "FakeDesktopSettings.h"
#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "PicturesFolder.h"
#include "ShownMenu.h"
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

#include "platform/framework/Dialog.h"
#include "platform/framework/MessageBox.h"
#include "platform/registry/AppProfile.h"
#include "platform/toolkit/StatusBar.h"
#include "platform/toolkit/TabWorkspace.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QTcpServer>
#include <QAbstractButton>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPdfDocument>
#include <QPdfView>
#include <QPrinter>
#include <QSignalSpy>
#include <QStyleOptionMenuItem>
#include <QStandardPaths>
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
        QVERIFY(mainframe_test::writeEncodingList("[Encoding]\r\nline0=utf-8,Unicode (UTF-8)\r\nline1=windows-1251,Cyrillic (Windows)\r\n"
                                                  "line2=windows-1252,Western European (Windows)\r\n"));
        mainframe_test::appWithTabs();
        QVERIFY(m_server.isListening());
        m_server.addPage(QStringLiteral("/a.html"), page("Page A"));
        m_server.addPage(QStringLiteral("/b.html"), page("Page B"));
        m_server.addPage(QStringLiteral("/c.html"), page("Page C"));
        m_server.addPage(QStringLiteral("/news.html"), page("News: today"));
        // Plain ASCII, no character set named anywhere.
        m_server.addPage(QStringLiteral("/plain.html"), page("Plain"), "text/html");
        m_server.addPage(QStringLiteral("/edit.html"),
                         "<html><head><title>Edit</title></head><body><p id=p>page text here</p>"
                         "<input id=f value='field text'><div id=d contenteditable>editable words</div>"
                         "<input id=r readonly value='read only'></body></html>");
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

    // A check for updates that finds no connection (the maker's server does not answer) leaves
    // the zone pane telling each page's own zone: a web page is never a file of this computer.
    void zoneAfterAnUpdateCheckWithoutConnection()
    {
        g_bInternetConnected = TRUE; // the start found a network
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 deadPort = closed.serverPort();
        closed.close();
        CAppProfile profile(QStringLiteral("Orvella"));
        profile.SetRegistryKey(QStringLiteral("Fennick\\Orvella\\3.2"));
        QVERIFY(profile.WriteProfileString(QStringLiteral("Services"), QStringLiteral("UpdateDescription"),
                                           QStringLiteral("http://127.0.0.1:%1/info.xml").arg(deadPort)));
        CMessageBoxResponder boxes;
        Run run;
        QVERIFY(run.created);
        COrvView* view = openTab(m_server.url(QStringLiteral("/a.html")));
        QVERIFY(view);
        CPT_StatusBar* bar = run.frame->GetStatusBar();
        QCOMPARE(bar->paneAt(8)->text(), QStringLiteral("Local intranet"));

        // Help > Check for Updates: "Connection problem", then Finish.
        CDialogResponder dialogs;
        QString reason;
        dialogs.setAnswerFunction([&reason](CDialog& page) {
            if (QLabel* shown = qobject_cast<QLabel*>(page.GetDlgItem(55010)))
                reason = shown->text();
            if (auto* finish = qobject_cast<QAbstractButton*>(page.GetDlgItem(55019)))
                finish->click();
            return int(IDCANCEL);
        });
        QVERIFY(clickMenuEntry(run.frame, 55193));
        QCOMPARE(dialogs.templates(), QList<UINT>{55155});
        QCOMPARE(reason, QStringLiteral("Connection problem"));

        // F5 on the web page.
        QSignalSpy reloaded(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        QVERIFY(pressKeyOf(run.frame, 142));
        QVERIFY(browsertest::waitForTopLevel(reloaded));
        QCOMPARE(bar->paneAt(8)->text(), QStringLiteral("Local intranet"));
        QCOMPARE(bar->paneAt(8)->imageIndex(), 11);
        clickPane(run.frame, 54116);
        QTRY_COMPARE(boxes.count(), 1);
        const QString said = boxes.last().text;
        QVERIFY2(said.contains(QLatin1String("Security zone: Local intranet")), qPrintable(said));
        QVERIFY2(!said.contains(QLatin1String("file of this computer")), qPrintable(said));
        QVERIFY2(said.contains(QLatin1String("No connection to the Internet was found")), qPrintable(said));

        // A file of this computer still is one.
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("here.html")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(page("Here")) > 0);
        file.close();
        QVERIFY(openTab(QUrl::fromLocalFile(file.fileName())));
        QCOMPARE(bar->paneAt(8)->text(), QStringLiteral("Computer"));
        QCOMPARE(bar->paneAt(8)->imageIndex(), 20);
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
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(target).size() > 0, orvtest::kSlowWorkMs);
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
        QTRY_VERIFY_WITH_TIMEOUT(print.seen(), orvtest::kSlowWorkMs);
        QVERIFY2(offered.endsWith(QLatin1String("/Page A.pdf")), qPrintable(offered));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(offered).size() > 0, orvtest::kSlowWorkMs);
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

    // Save Thumbnail to File, from Edit and from the tab's menu, starts in the user's pictures
    // (home without them), and a name typed alone is saved there.
    void thumbnailFileStartsInThePictures_data()
    {
        QTest::addColumn<bool>("tabMenu");
        QTest::addColumn<bool>("pictures");
        QTest::newRow("Edit, pictures folder") << false << true;
        QTest::newRow("Edit, home only") << false << false;
        QTest::newRow("tab menu, pictures folder") << true << true;
        QTest::newRow("tab menu, home only") << true << false;
    }
    void thumbnailFileStartsInThePictures()
    {
        QFETCH(bool, tabMenu);
        QFETCH(bool, pictures);
        const QString expected = orvtest::preparePicturesFolder(pictures);
        QVERIFY(!expected.isEmpty());
        // The last file dialog was elsewhere.
        QTemporaryDir elsewhere;
        { const QFileDialog last(nullptr, QString(), elsewhere.path()); }
        CMessageBoxResponder boxes;
        Run run;
        QVERIFY(run.created);
        QVERIFY(openTab(m_server.url(QStringLiteral("/news.html"))));
        QString start;
        DialogAnswer<QFileDialog> answer([&](QFileDialog* dialog) {
            start = dialog->directory().absolutePath();
            typeFileName(dialog, QStringLiteral("thumb"));
            static_cast<QDialog*>(dialog)->accept();
        });
        if (tabMenu) {
            run.frame->answer = 720;
            QCOMPARE(run.frame->OnTabBarMouse(WM_RBUTTONDOWN, QPoint(), 0), LRESULT(1));
            QVERIFY(run.frame->shown.value(0).contains(720));
        } else {
            QVERIFY(clickMenuEntry(run.frame, 720));
        }
        QVERIFY(answer.seen());
        QCOMPARE(start, expected);
        QCOMPARE(boxes.count(), 0);
        const QString saved = expected + QStringLiteral("/thumb.png");
        QVERIFY2(!QImage(saved).isNull(), qPrintable(saved));
        QVERIFY(QFile::remove(saved));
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
        QCOMPARE(texts, (QStringList{"Auto Select", "Unicode (UTF-8)", "Cyrillic (Windows)", "Western European (Windows)"}));
        QVERIFY(cyrillic && !cyrillic->isChecked());
        QSignalSpy reloaded(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        cyrillic->trigger();
        menu->close();
        QCOMPARE(view->m_nEncodingId, 8194);
        QVERIFY(browsertest::waitForTopLevel(reloaded));
    }

    // On a page of plain ASCII text the engine cannot tell one encoding from another; the tick
    // shows the one the user picked from View > Encoding, once the page has loaded again.
    void chosenEncodingIsTicked()
    {
        constexpr int kUnicode = 8193;
        constexpr int kWestern = 8195;
        Run run;
        QVERIFY(run.created);
        COrvView* view = openTab(m_server.url(QStringLiteral("/plain.html")));
        QVERIFY(view);
        orv::toolkit::Control* unicode = run.frame->GetCommandBars()->menuBar()->findControl(kUnicode, true);
        orv::toolkit::Control* western = run.frame->GetCommandBars()->menuBar()->findControl(kWestern, true);
        QVERIFY(unicode && western);
        // The engine's own guess first.
        QTRY_COMPARE(view->m_nEncodingId, kWestern);
        QSignalSpy reloaded(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        QVERIFY(clickMenuEntry(run.frame, kUnicode));
        QVERIFY(browsertest::waitForTopLevel(reloaded));
        // The program asks the page its character set once loaded; a question of ours, answered
        // after that one, waits for it. The engine still names its own guess for plain ASCII.
        qInfo() << "engine's character set:"
                << browsertest::call(*view->GetBrowserApp(), QStringLiteral("return document.characterSet;")).toString();
        // The menu opened again.
        for (QObject* holder : unicode->action()->associatedObjects()) {
            if (auto* menu = qobject_cast<QMenu*>(holder))
                emit menu->aboutToShow();
        }
        QVERIFY(unicode->action()->isChecked());
        QVERIFY(!western->action()->isChecked());
        QCOMPARE(view->m_nEncodingId, kUnicode);
    }

    // Edit > Cut where a selection can be cut: a field's text or an editable element's, not the
    // page's own text (nor a read-only field's), where Copy is all there is.
    void cutOnlyWhereTextCanBeCut_data()
    {
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("cut");  // the text a Cut takes, empty where there is no Cut
        QTest::addColumn<QString>("left"); // script: what the selected place holds after it
        QTest::newRow("page text") << "getSelection().selectAllChildren(document.getElementById('p'));" << "" << "";
        QTest::newRow("read-only field") << "var r = document.getElementById('r'); r.focus(); r.select();" << "" << "";
        QTest::newRow("field") << "var f = document.getElementById('f'); f.focus(); f.select();" << "field text"
                               << "return document.getElementById('f').value;";
        QTest::newRow("editable element")
            << "var d = document.getElementById('d'); d.focus(); getSelection().selectAllChildren(d);"
            << "editable words" << "return document.getElementById('d').textContent;";
    }
    void cutOnlyWhereTextCanBeCut()
    {
        QFETCH(QString, select);
        QFETCH(QString, cut);
        QFETCH(QString, left);
        constexpr int kCut = 57635;
        constexpr int kCopy = 57634;
        Run run;
        QVERIFY(run.created && run.exposed);
        COrvView* view = openTab(m_server.url(QStringLiteral("/edit.html")));
        QVERIFY(view);
        orv::webcontrol::WebBrowser& browser = *view->GetBrowserApp();
        browser.widget()->setFocus();
        browsertest::call(browser, select);
        // The engine has the selection once Copy is enabled. The program asks the page about it
        // then: where Cut is to come, it comes with the page's answer; where not, a question of
        // ours answered after the program's leaves it time to be wrong.
        QTRY_VERIFY(stateOf(run.frame, kCopy).enabled);
        if (!cut.isEmpty())
            QTRY_VERIFY(stateOf(run.frame, kCut).enabled);
        else
            browsertest::call(browser, QStringLiteral("return 0;"));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QCOMPARE(clickMenuEntry(run.frame, kCut), !cut.isEmpty());
        if (cut.isEmpty())
            return;
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), cut);
        QCOMPARE(browsertest::call(browser, left).toString(), QString());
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

    // On the newest page of a tab Forward is greyed, but its arrow still lists the tab's
    // history, the current page ticked, and a pick goes back; the greyed part does nothing.
    void forwardArrowListsTheHistoryWhileForwardIsGreyed()
    {
        Run run;
        QVERIFY(run.created);
        COrvView* view = openTab(m_server.url(QStringLiteral("/a.html")));
        QVERIFY(view);
        orv::webcontrol::WebBrowser& browser = *view->GetBrowserApp();
        QSignalSpy done(&browser, &orv::webcontrol::WebBrowser::DocumentComplete);
        view->Navigate2(m_server.url(QStringLiteral("/b.html")).toString());
        QVERIFY(browsertest::waitForTopLevel(done, m_server.url(QStringLiteral("/b.html"))));
        QTRY_COMPARE(view->m_history.count(), 2);

        orv::toolkit::Control* forward = run.frame->m_pNavigateBar->findControl(140);
        QVERIFY(forward);
        auto* button = qobject_cast<QToolButton*>(forward->widget());
        QVERIFY(button);
        QTRY_VERIFY(button->isVisible());
        // The idle step brings the bars' buttons up to date.
        run.frame->OnIdleUpdateCmdUI();
        QVERIFY(!forward->isEnabled());

        // The greyed part left of the arrow.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
        QCOMPARE(browser.LocationURL(), m_server.url(QStringLiteral("/b.html")).toString());

        QStringList listed;
        // The arrow, at the button's right edge.
        const bool shown = shownmenu::onShownMenu(
            [&] { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 4, button->height() / 2)); },
            [&](QMenu* menu) {
                QAction* first = nullptr;
                for (QAction* action : menu->actions()) {
                    if (!action->isVisible() || action->isSeparator())
                        continue;
                    listed << action->text() + (action->isChecked() ? QStringLiteral(" (ticked)") : QString());
                    if (!first)
                        first = action;
                }
                if (first && first->isEnabled())
                    menu->setActiveAction(first);
                QTest::keyClick(menu, Qt::Key_Return);
            });
        QVERIFY(shown);
        QCOMPARE(listed, (QStringList{m_server.url(QStringLiteral("/a.html")).toString(),
                                      m_server.url(QStringLiteral("/b.html")).toString() + QStringLiteral(" (ticked)")}));
        QVERIFY(browsertest::waitForTopLevel(done, m_server.url(QStringLiteral("/a.html"))));
        QTRY_COMPARE(view->m_history.m_nHistoryPos, 0);
        run.frame->OnIdleUpdateCmdUI();
        QVERIFY(forward->isEnabled());
    }

    // A command with nothing to show: the privacy report, from the menu and from the status
    // bar's button, tells the user why there is none.
    void commandsWithNothingToShowSaySo()
    {
        CMessageBoxResponder boxes;
        Run run;
        QVERIFY(run.created);
        QVERIFY(openTab(m_server.url(QStringLiteral("/a.html"))));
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
