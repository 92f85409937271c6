// The page's context menu, opened as the user opens it (a right click on an element of a real
// page) and each entry chosen with the mouse: what it does is what the user gets (the page that
// opens, the clipboard, the favorite's file, the printed file, the field's text). File >
// Properties and the page menu's Properties show the page's facts; Tools > Internet Options sets
// the home page and deletes what the pages stored.

#include "BrowserTestKit.h"
#include "CommandReach.h"
#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "TestEnvironment.h"

#include "commands/CommandIds.h"
#include "frame/MainFrame.h"
#include "settings/BrowserSettingsHelpers.h"
#include "settings/FrameSettings.h"
#include "view/OrvView.h"

#include "platform/framework/Dialog.h"
#include "platform/framework/MessageBox.h"
#include "platform/os/KnownFolders.h"
#include "platform/os/Launcher.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/webcontrol/WebBrowser.h"
#include "platform/webcontrol/WebProfile.h"

#include <QBuffer>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using commandreach::DialogAnswer;
using mainframe_test::openTab;

namespace {

// Command ids that choose() compares with each menu action's data, so each value has to equal the
// id the page's menu gives that entry; a mismatch makes choose() return false and the test fail.
constexpr int ID_PAGE_DELETE = 17;
constexpr int ID_PAGE_UNDO = 43;
constexpr int ID_OPEN_LINK = 2136;
constexpr int ID_OPEN_LINK_OWN_WINDOW = 2138;
constexpr int ID_ADD_LINK_TO_FAVORITES = 2261;
constexpr int ID_COPY_SHORTCUT = 2262;
constexpr int ID_PROPERTIES = 132;
constexpr int ID_INTERNET_OPTIONS = 146;
constexpr int ID_COPY = 57634;
constexpr int ID_PRINT = 57607;

// A 40 by 30 solid picture encoded as PNG in memory, served as /pic.png. It is the picture row of
// fileProperties, which checks its type but not its exact size.
QByteArray pngPicture()
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

// Each element has an id that openMenu() finds the centre of, and a fixed block size so the right
// click lands on it. The link's text names the favorite that linkMenu expects ("Target page.url").
// The tall empty div gives a spot with no link, picture or text, so a right click there opens the
// page's own menu.
const QByteArray kMenuPage =
    "<html><head><link rel=\"icon\" href=\"data:,\"><title>Menu page</title></head><body style='margin:0'>"
    "<a id=link href=\"/target.html\" style=\"display:block;width:300px;height:60px;font-size:30px\">Target page</a>"
    "<img id=pic src=\"/pic.png\" style=\"display:block;width:200px;height:100px\">"
    "<p style=\"font-size:30px\">alpha <span id=word>beta</span> gamma</p>"
    "<input id=field value=\"field text\" style=\"width:300px;height:40px\">"
    "<div id=empty style=\"height:300px\"></div></body></html>";

// The value of the label of the open Properties dialog with this name.
QString propertiesValue(const char* name)
{
    // Properties dialogs are top-level windows, so every top-level widget is searched. The first
    // visible one titled Properties that holds a label with this object name gives the value.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(top);
        if (!dialog || !dialog->isVisible() || dialog->windowTitle() != QLatin1String("Properties"))
            continue;
        if (auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name)))
            return label->text();
    }
    // Empty while no such dialog is shown, so QTRY_COMPARE on this value keeps polling until the
    // dialog opens.
    return QString();
}

// Closes every Properties dialog, shown or not, so a dialog left over from one test cannot answer
// propertiesValue() in the next.
void closePropertiesDialogs()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->windowTitle() == QLatin1String("Properties"))
            dialog->close();
    }
}

} // namespace

class TestPageMenuWeb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        mainframe_test::appWithTabs();
        // The application is set up by the first call and attached to the event loop through the
        // second, before any page is served or opened.
        mainframe_test::appWithTabs().AttachToEventLoop();
        QVERIFY(m_server.isListening());
        m_server.addPage(QStringLiteral("/menu.html"), kMenuPage);
        m_server.addPage(QStringLiteral("/target.html"),
                         "<html><head><link rel=\"icon\" href=\"data:,\"><title>Target</title></head><body>t</body></html>");
        m_server.addPage(QStringLiteral("/pic.png"), pngPicture(), "image/png");
        // The Last-Modified header is the same instant that fileProperties builds as its expected
        // modification time, so the dated server row compares against it.
        m_server.route(QStringLiteral("/dated.html"),
                       orvtest::HttpResponse::ok("<html><head><title>Dated</title></head><body>0123456789</body></html>")
                           .withHeader("Last-Modified", "Tue, 03 Mar 2020 10:20:30 GMT"));
        // Max-Age makes the cookie persistent, so the cookie store lists it once the page has
        // loaded; internetOptions needs a stored cookie before it deletes.
        m_server.route(QStringLiteral("/cookie.html"),
                       orvtest::HttpResponse::ok("<html><head><title>Cookie</title></head><body>c</body></html>")
                           .withHeader("Set-Cookie", "kept=yes; Max-Age=100000; Path=/"));
    }

    void init()
    {
        g_Settings = FrameSettings();
        // Cleared so a copy test cannot pass on text an earlier test left on the clipboard.
        QGuiApplication::clipboard()->clear();
    }

    void cleanup() { closePropertiesDialogs(); }

    void linkMenu_data()
    {
        QTest::addColumn<int>("command");
        QTest::newRow("Open") << ID_OPEN_LINK;
        QTest::newRow("Open in New Window") << ID_OPEN_LINK_OWN_WINDOW;
        QTest::newRow("Copy Shortcut") << ID_COPY_SHORTCUT;
        QTest::newRow("Add to Favorites") << ID_ADD_LINK_TO_FAVORITES;
    }
    void linkMenu()
    {
        QFETCH(int, command);
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        COrvView* view = openTab(m_server.url(QStringLiteral("/menu.html")));
        QVERIFY(view);
        const QString target = m_server.url(QStringLiteral("/target.html")).toString();
        // The Add to Favorites row opens one dialog, answered OK from this queue; the other rows
        // open none.
        CDialogResponder dialogs;
        dialogs.queueAnswer(IDOK);
        // Collects launch requests. The Open in New Window row reads the program and arguments
        // from it to check that a new window was asked for with the link's address.
        orv::os::LaunchRecorder launches;
        // The spy exists before the menu entry is chosen, so a DocumentComplete that fires
        // straight away is not missed.
        QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        QMenu* menu = openMenu(view, QStringLiteral("link"));
        QVERIFY(menu);
        QVERIFY(choose(menu, command));

        if (command == ID_OPEN_LINK) {
            // This tab follows the link.
            QVERIFY(browsertest::waitForTopLevel(done, QUrl(target)));
            QCOMPARE(view->GetBrowserApp()->LocationURL(), target);
            // The link opened in this tab, not in a new one: the frame still has a single tab.
            QCOMPARE(run.frame->GetTabCount(), 1);
        } else if (command == ID_OPEN_LINK_OWN_WINDOW) {
            // A new window of the program with the link's address; this one keeps its tab.
            QTRY_COMPARE(launches.requests().size(), 1);
            // Only the program's path suffix is checked, and the target address is its sole
            // argument.
            QVERIFY(launches.requests()[0].program.endsWith(QLatin1String("/Ondrell")));
            QCOMPARE(launches.requests()[0].arguments, QStringList{target});
            QCOMPARE(run.frame->GetTabCount(), 1);
            QCOMPARE(view->GetBrowserApp()->LocationURL(), m_server.url(QStringLiteral("/menu.html")).toString());
        } else if (command == ID_COPY_SHORTCUT) {
            QCOMPARE(QGuiApplication::clipboard()->text(), target);
        } else {
            // Named after the link's text, in the Favorites folder, holding the link's address.
            QCOMPARE(dialogs.templates().size(), 1);
            const QString favorite = orv::os::favoritesFolder() + QStringLiteral("Target page.url");
            QVERIFY2(QFileInfo::exists(favorite), qPrintable(favorite));
            // The .url file is read as a profile file: the URL key of the InternetShortcut section
            // must hold the link's address.
            QCOMPARE(GetPrivateProfileString(QStringLiteral("InternetShortcut"), QStringLiteral("URL"), QString(), favorite),
                     target);
            QFile::remove(favorite);
        }
    }

    void pictureMenuCopiesItsAddress()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        COrvView* view = openTab(m_server.url(QStringLiteral("/menu.html")));
        QVERIFY(view);
        // Waits until the picture has loaded before the right click on it.
        QVERIFY(browsertest::waitForScript(*view->GetBrowserApp(), QStringLiteral("return document.getElementById('pic').complete;")));
        QMenu* menu = openMenu(view, QStringLiteral("pic"));
        QVERIFY(menu);
        QVERIFY(choose(menu, ID_COPY_SHORTCUT));
        QCOMPARE(QGuiApplication::clipboard()->text(), m_server.url(QStringLiteral("/pic.png")).toString());
    }

    // A selection's menu copies it and prints the page.
    void selectionMenuCopiesAndPrints()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        COrvView* view = openTab(m_server.url(QStringLiteral("/menu.html")));
        QVERIFY(view);
        orv::webcontrol::WebBrowser& browser = *view->GetBrowserApp();
        // Selects exactly the "beta" span through a DOM range, replacing any earlier selection, so
        // Copy puts that one word on the clipboard.
        const auto selectWord = [&] {
            browsertest::call(browser, QStringLiteral("var r = document.createRange();"
                                                      "r.selectNodeContents(document.getElementById('word'));"
                                                      "getSelection().removeAllRanges(); getSelection().addRange(r);"));
        };
        selectWord();
        QMenu* menu = openMenu(view, QStringLiteral("word"));
        QVERIFY(menu);
        QVERIFY(choose(menu, ID_COPY));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("beta"));

        QString offered;
        // Records the output file the print dialog offers and accepts it; the PDF is then checked
        // at that path.
        DialogAnswer<QPrintDialog> print([&](QPrintDialog* dialog) {
            offered = dialog->printer()->outputFileName();
            static_cast<QDialog*>(dialog)->accept();
        });
        // The word is selected anew before the second right click, so the print is started from
        // the same selection as the copy.
        selectWord();
        menu = openMenu(view, QStringLiteral("word"));
        QVERIFY(menu);
        QVERIFY(choose(menu, ID_PRINT));
        QTRY_VERIFY_WITH_TIMEOUT(print.seen(), orvtest::kSlowWorkMs);
        QVERIFY2(offered.endsWith(QLatin1String(".pdf")), qPrintable(offered));
        // Polled because the file fills only after the dialog closes; a size of 0 or a missing
        // file keeps the wait going.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(offered).size() > 0, orvtest::kSlowWorkMs);
        QFile pdf(offered);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // Every PDF file begins with the five bytes "%PDF-".
        QCOMPARE(pdf.read(5), QByteArray("%PDF-"));
        pdf.remove();
    }

    // A field's menu: Delete takes the selected text away, Undo brings it back.
    void fieldMenuDeletesAndUndoes()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        COrvView* view = openTab(m_server.url(QStringLiteral("/menu.html")));
        QVERIFY(view);
        orv::webcontrol::WebBrowser& browser = *view->GetBrowserApp();
        // A real click puts the keyboard in the field; activeElement is then checked before
        // select() marks all of its text.
        QTest::mouseClick(browsertest::inputWidget(browser), Qt::LeftButton, {}, browsertest::centreOf(browser, QStringLiteral("field")));
        QVERIFY(browsertest::waitForScript(browser, QStringLiteral("return document.activeElement.id == 'field';")));
        browsertest::call(browser, QStringLiteral("document.getElementById('field').select();"));
        const QString value = QStringLiteral("return document.getElementById('field').value;");

        QMenu* menu = openMenu(view, QStringLiteral("field"));
        QVERIFY(menu);
        // Delete removes the whole selected value, leaving an empty string.
        QVERIFY(choose(menu, ID_PAGE_DELETE));
        QVERIFY(browsertest::waitForScript(browser, QStringLiteral("return document.getElementById('field').value === '';")));

        menu = openMenu(view, QStringLiteral("field"));
        QVERIFY(menu);
        QVERIFY(choose(menu, ID_PAGE_UNDO));
        QVERIFY(browsertest::waitForScript(browser, QStringLiteral("return document.getElementById('field').value === 'field text';")));
        // After Undo the value is read once more, so the restored text is compared directly as
        // well as through the script wait.
        QCOMPARE(browsertest::call(browser, value).toString(), QStringLiteral("field text"));
    }

    // The page's own menu adds the page to the favorites and prints it.
    void pageMenu_data()
    {
        QTest::addColumn<int>("command");
        // ID_ADD_TO_FAVORITES comes from the program's command ids and is cast to the int the
        // column holds.
        QTest::newRow("Add to Favorites") << int(ID_ADD_TO_FAVORITES);
        QTest::newRow("Print") << ID_PRINT;
        QTest::newRow("Properties") << ID_PROPERTIES;
    }
    void pageMenu()
    {
        QFETCH(int, command);
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        const QString address = m_server.url(QStringLiteral("/menu.html")).toString();
        COrvView* view = openTab(QUrl(address));
        QVERIFY(view);
        CDialogResponder dialogs;
        dialogs.queueAnswer(IDOK);
        QString offered;
        DialogAnswer<QPrintDialog> print([&](QPrintDialog* dialog) {
            offered = dialog->printer()->outputFileName();
            static_cast<QDialog*>(dialog)->accept();
        });
        // The right click on the empty div opens the page's own menu rather than a link, picture
        // or selection menu.
        QMenu* menu = openMenu(view, QStringLiteral("empty"));
        QVERIFY(menu);
        QVERIFY(choose(menu, command));
        if (command == ID_ADD_TO_FAVORITES) {
            // The favorite is named after the page's title, "Menu page", and holds the address of
            // the page.
            const QString favorite = orv::os::favoritesFolder() + QStringLiteral("Menu page.url");
            QVERIFY2(QFileInfo::exists(favorite), qPrintable(favorite));
            QCOMPARE(GetPrivateProfileString(QStringLiteral("InternetShortcut"), QStringLiteral("URL"), QString(), favorite),
                     address);
            QFile::remove(favorite);
        } else if (command == ID_PRINT) {
            QTRY_VERIFY_WITH_TIMEOUT(print.seen(), orvtest::kSlowWorkMs);
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(offered).size() > 0, orvtest::kSlowWorkMs);
            QFile::remove(offered);
        } else {
            // QTRY because the dialog may show after choose() returns; until then
            // propertiesValue() gives an empty string.
            QTRY_COMPARE(propertiesValue("title"), QStringLiteral("Menu page"));
            QCOMPARE(propertiesValue("address"), address);
        }
    }

    // File > Properties: the page's title, address, type, size, dates and connection.
    void fileProperties_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("dated");
        QTest::addColumn<QString>("connection");
        QTest::newRow("page of a server") << "/menu.html" << "text/html" << false << "Not encrypted (HTTP/1.1)";
        QTest::newRow("page the server dates") << "/dated.html" << "text/html" << true << "Not encrypted (HTTP/1.1)";
        QTest::newRow("picture") << "/pic.png" << "image/png" << false << "Not encrypted (HTTP/1.1)";
        QTest::newRow("file of this computer") << "file" << "text/html" << true << "None: a file of this computer";
    }
    void fileProperties()
    {
        QFETCH(QString, page);
        QFETCH(QString, type);
        QFETCH(bool, dated);
        QFETCH(QString, connection);
        QTemporaryDir folder;
        QUrl address = m_server.url(page);
        qint64 size = 0;
        // The file row uses this value as the file's modification time; the dated server row
        // expects the same instant, the one sent in the header.
        QDateTime modified = QDateTime(QDate(2020, 3, 3), QTime(10, 20, 30), Qt::UTC);
        // "file" is no served path: a local HTML file is written and timestamped, and the tab
        // opens its file URL instead.
        if (page == QLatin1String("file")) {
            QFile file(folder.filePath(QStringLiteral("local.html")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<html><head><title>Local</title></head><body>local file</body></html>");
            QVERIFY(file.flush());
            QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
            file.close();
            // Read after close, so size holds the bytes written; only this row has size > 0, so
            // only here is the exact byte count compared.
            size = file.size();
            address = QUrl::fromLocalFile(file.fileName());
        }
        commandreach::Run run;
        QVERIFY(run.created);
        COrvView* view = openTab(address);
        QVERIFY(view);
        QVERIFY(commandreach::clickMenuEntry(run.frame, ID_PROPERTIES));
        QTRY_COMPARE(propertiesValue("address"), address.toString());
        // startsWith because the shown type may go on after the media type.
        QVERIFY2(propertiesValue("type").startsWith(type), qPrintable(propertiesValue("type")));
        const QString sizeText = propertiesValue("size");
        QVERIFY2(sizeText.endsWith(QLatin1String(" bytes")), qPrintable(sizeText));
        if (size > 0)
            QCOMPARE(sizeText, QStringLiteral("%1 bytes").arg(QLocale::system().toString(size)));
        const QString modifiedText = propertiesValue("modified");
        if (dated)
            QCOMPARE(modifiedText, QLocale::system().toString(modified.toLocalTime(), QLocale::LongFormat));
        else
            QCOMPARE(modifiedText, QStringLiteral("Not available"));
        QCOMPARE(propertiesValue("connection"), connection);
    }

    // Tools > Internet Options: the home page typed there is where Home goes; Delete takes the
    // pages' cookies away.
    void internetOptions()
    {
        commandreach::Run run;
        QVERIFY(run.created);
        COrvView* view = openTab(m_server.url(QStringLiteral("/cookie.html")));
        QVERIFY(view);
        // The page's Set-Cookie header must have stored a cookie before Delete, or the later empty
        // check would prove nothing.
        QVERIFY(!orv::webcontrol::WebProfile::instance().cookieLines().isEmpty());
        const QString home = m_server.url(QStringLiteral("/target.html")).toString();
        CDialogResponder dialogs;
        // Item 1001 is taken as a line edit. With it, the home address is typed and OK returned;
        // without it, the dialog is cancelled and the GetIEStartPage comparison fails.
        dialogs.setAnswerFunction([&](CDialog& dialog) {
            auto* field = qobject_cast<QLineEdit*>(dialog.GetDlgItem(1001));
            if (!field)
                return IDCANCEL;
            field->setText(home);
            return IDOK;
        });
        QVERIFY(commandreach::clickMenuEntry(run.frame, ID_INTERNET_OPTIONS));
        QCOMPARE(dialogs.templates().size(), 1);
        QCOMPARE(GetIEStartPage(), home);
        QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        // Go Home must now load the address typed in the dialog; waitForTopLevel checks that the
        // document which completes is that page.
        QVERIFY(commandreach::clickMenuEntry(run.frame, int(ID_GO_HOME)));
        QVERIFY(browsertest::waitForTopLevel(done, QUrl(home)));

        // Delete, answered Yes.
        CMessageBoxResponder boxes;
        // A single Yes is queued; count() == 1 below shows that exactly one message box asked
        // during the Delete.
        boxes.queueAnswer(IDYES);
        CDialogResponder deleting;
        // Clicks item 1004 while the dialog is open, then closes the dialog with Cancel, so the
        // deletion happens but no typed setting is applied.
        deleting.setAnswerFunction([](CDialog& dialog) {
            if (auto* remove = qobject_cast<QPushButton*>(dialog.GetDlgItem(1004)))
                remove->click();
            return IDCANCEL;
        });
        QVERIFY(commandreach::clickMenuEntry(run.frame, ID_INTERNET_OPTIONS));
        QCOMPARE(boxes.count(), 1);
        // Polled because the cookies may be removed after the dialog has closed.
        QTRY_VERIFY(orv::webcontrol::WebProfile::instance().cookieLines().isEmpty());
        // Cancel kept the home page.
        QCOMPARE(GetIEStartPage(), home);
    }

private:
    // The page menu of a right click on the element, the pointer over it first.
    static QMenu* openMenu(COrvView* view, const QString& element)
    {
        orv::webcontrol::WebBrowser& browser = *view->GetBrowserApp();
        QWidget* input = browsertest::inputWidget(browser);
        const QPoint at = browsertest::centreOf(browser, element);
        // The pointer moves over the element first, so the right click arrives where the pointer
        // already is.
        QTest::mouseMove(input, at);
        QTest::mouseClick(input, Qt::RightButton, {}, at);
        QMenu* menu = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                // Reset on each poll; the last visible QMenu among the view's children is taken,
                // so a menu that has closed since the previous poll is not returned.
                menu = nullptr;
                for (QMenu* candidate : view->findChildren<QMenu*>()) {
                    if (candidate->isVisible())
                        menu = candidate;
                }
                return menu != nullptr;
            },
            orvtest::kSlowWorkMs);
        // Null when no menu shows within the wait, which the callers turn into a failed QVERIFY.
        return shown ? menu : nullptr;
    }

    // Clicks the menu's enabled entry for the command; false without one.
    static bool choose(QMenu* menu, int command)
    {
        for (QAction* action : menu->actions()) {
            // Entries that open submenus are skipped, even when their data holds the same id.
            if (action->data().toInt() != command || action->menu())
                continue;
            // The first matching entry decides: a disabled one returns false rather than looking
            // on for another.
            if (!action->isEnabled())
                return false;
            // The entry is clicked at the centre of its geometry in the menu, as the mouse would
            // choose it.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return true;
        }
        return false;
    }

    orvtest::HttpServer m_server;
};

ORV_TEST_MAIN(TestPageMenuWeb)
#include "tst_pagemenu_web.moc"
