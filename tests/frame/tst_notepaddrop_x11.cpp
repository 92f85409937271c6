// The Notepad pane takes what a person drags out of a page on a real X display: the engine's own
// drag of a link or a picture, dropped with the mouse onto the pane.

#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "TestImages.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "TestEnvironment.h"
#include "VirtualDisplay.h"
#include "XdoInput.h"

#include "frame/MainFrame.h"
#include "navigation/NotepadCtrl.h"
#include "view/OrvView.h"

#include "platform/webcontrol/WebBrowser.h"

#include <QDropEvent>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

namespace {

constexpr int kWaitMs = orvtest::kSlowWorkMs;

// What reached the pane's drop.
struct DropWatch : QObject
{
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Drop) {
            const QMimeData* data = static_cast<QDropEvent*>(event)->mimeData();
            urls = data->urls();
            text = data->text();
        }
        return false;
    }
    QList<QUrl> urls;
    QString text;
};

} // namespace

class TestNotepadDrop : public QObject
{
    Q_OBJECT

private:
    orvtest::HttpServer m_server;

private slots:
    void initTestCase()
    {
        ORV_REQUIRE_XDOTOOL();
        m_server.addPage(QStringLiteral("/links.html"),
                         "<html><head><link rel=\"icon\" href=\"data:,\"><title>Links</title></head>"
                         "<body style=\"margin:0\"><a id=\"link\" href=\"/target.html\" style=\"display:block;width:400px;"
                         "height:80px;font-size:40px\">Target Page</a>"
                         "<img id=\"picture\" src=\"/picture.png\" alt=\"Red box\" style=\"display:block\"></body></html>");
        m_server.addPage(QStringLiteral("/picture.png"), orvtest::redPng(200, 100), "image/png");
        m_server.addPage(QStringLiteral("/target.html"), "<html><body>target</body></html>");
        mainframe_test::appWithTabs();
    }

    // A link or a picture dragged out of a page lands at the end of the notes as its web
    // address (a picture's, never the engine's temporary copy of it), its title (a picture's
    // text) on the next line and a blank line.
    void draggedOutOfAPage_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("link") << "link" << "/target.html" << "Target Page";
        QTest::newRow("picture") << "picture" << "/picture.png" << "Red box";
    }
    void draggedOutOfAPage()
    {
        QFETCH(QString, element);
        QFETCH(QString, path);
        QFETCH(QString, title);
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        COrvView* view = mainframe_test::openTab(m_server.url(QStringLiteral("/links.html")));
        QVERIFY(view);
        // View > Notepad.
        run.frame->SendMessage(WM_COMMAND, 32798);
        auto* notepad = run.frame->findChild<CNotepadCtrl*>();
        QVERIFY(notepad);
        QVERIFY(QTest::qWaitForWindowExposed(run.frame, kWaitMs));
        QTRY_VERIFY(notepad->isVisible() && notepad->width() > 40 && notepad->height() > 40);
        notepad->setPlainText(QStringLiteral("earlier notes\n"));
        DropWatch watch;
        notepad->viewport()->installEventFilter(&watch);
        notepad->installEventFilter(&watch);

        QWidget* page = view->GetBrowserApp()->widget();
        QVERIFY(page);
        const QPoint from = page->mapToGlobal(browsertest::centreOf(*view->GetBrowserApp(), element));
        const QPoint to = notepad->mapToGlobal(notepad->rect().center());
        // Press on the link or picture, move away in steps (the engine starts its drag), release
        // over the pane.
        QStringList steps{QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                          QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("mousedown"), QStringLiteral("1"),
                          QStringLiteral("sleep"), QStringLiteral("0.3")};
        for (int i = 1; i <= 10; ++i) {
            const QPoint at = from + (to - from) * i / 10;
            steps << QStringLiteral("mousemove") << QString::number(at.x()) << QString::number(at.y())
                  << QStringLiteral("sleep") << QStringLiteral("0.1");
        }
        steps << QStringLiteral("sleep") << QStringLiteral("0.4") << QStringLiteral("mouseup") << QStringLiteral("1");
        QSignalSpy changed(notepad, &QPlainTextEdit::textChanged);
        QProcess mouse;
        QSignalSpy mouseDone(&mouse, &QProcess::finished);
        changed.clear();
        mouse.start(QStringLiteral("xdotool"), steps);
        QVERIFY(mouse.waitForStarted());
        QVERIFY(mouseDone.wait(kWaitMs));
        if (changed.isEmpty())
            QVERIFY(changed.wait(kWaitMs));

        const QString address = m_server.url(path).toString();
        // What the engine gives: a link's address as the dragged address, a picture's copy in a
        // temporary folder; the text they show as text.
        QCOMPARE(watch.urls.size(), 1);
        if (element == QLatin1String("link"))
            QCOMPARE(watch.urls, QList<QUrl>{QUrl(address)});
        else
            QVERIFY(watch.urls.constFirst().isLocalFile());
        QCOMPARE(watch.text.trimmed(), title);
        QCOMPARE(notepad->toPlainText(), QStringLiteral("earlier notes\n") + address + QLatin1Char('\n') + title + QStringLiteral("\n\n"));
    }
};

ORV_TEST_MAIN_X11(TestNotepadDrop)
#include "tst_notepaddrop_x11.moc"
