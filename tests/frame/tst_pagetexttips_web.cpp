// Text of a page shows as text in the program's own window: a page whose title is markup (a large
// red font and a picture from the user's disk) gives the tab's tooltip and the Tab Browser card's
// tooltip that very text, never large red text or a picture.

#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "TestEnvironment.h"

#include "frame/MainFrame.h"
#include "frame/QuickTabs.h"
#include "settings/FrameSettings.h"
#include "tabs/Tabs.h"
#include "view/OrvView.h"

#include "platform/toolkit/TabWorkspace.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTabBar>
#include <QTextDocument>
#include <QToolTip>
#include <QtTest>

namespace {

const QString kTitle = QStringLiteral("<font size=6 color=red>Your session expired, log in again</font>"
                                      "<img src=\"file:///etc/hostname\">");

// The tooltip showing now, as a person reads it: its label's text as that label lays it out.
QString shownTip()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* label = qobject_cast<QLabel*>(window);
        if (!label || window->objectName() != QLatin1String("qtooltip_label") || !label->isVisible())
            continue;
        const bool rich = label->textFormat() == Qt::RichText
                          || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        QTextDocument laidOut;
        if (rich)
            laidOut.setHtml(label->text());
        else
            laidOut.setPlainText(label->text());
        // A picture shows as the object replacement character.
        return laidOut.toPlainText();
    }
    return QStringLiteral("<no tooltip>");
}

// A person rests the mouse on the widget at the point.
QString tipAt(QWidget* widget, const QPoint& at)
{
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    return shownTip();
}

} // namespace

class TestPageTextTips : public QObject
{
    Q_OBJECT

private:
    orvtest::HttpServer m_server;

private slots:
    void initTestCase()
    {
        m_server.addPage(QStringLiteral("/markup.html"),
                         "<html><head><link rel=\"icon\" href=\"data:,\"><title>" + kTitle.toUtf8()
                             + "</title></head><body>page</body></html>");
        m_server.addPage(QStringLiteral("/plain.html"),
                         "<html><head><link rel=\"icon\" href=\"data:,\"><title>Plain</title></head><body>p</body></html>");
        mainframe_test::appWithTabs();
    }

    void titleShowsAsText()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        COrvView* markup = mainframe_test::openTab(m_server.url(QStringLiteral("/markup.html")));
        QVERIFY(markup);
        QVERIFY(mainframe_test::openTab(m_server.url(QStringLiteral("/plain.html"))));
        orv::toolkit::TabWorkspace* workspace = run.frame->GetTabClient()->GetWorkspace();
        const int tab = workspace->indexOf(dynamic_cast<QWidget*>(markup->GetParentFrame()));
        QVERIFY(tab >= 0);
        QTRY_COMPARE(dynamic_cast<QWidget*>(markup->GetParentFrame())->windowTitle(), kTitle);

        // The tab bar's own tooltip (the snapshot card off).
        const int showSetting = g_Settings.ShowWebpageSnapshotTooltip;
        g_Settings.ShowWebpageSnapshotTooltip = 0;
        QTabBar* bar = workspace->tabBar();
        const QRect rect = workspace->tabRect(tab);
        QCOMPARE(tipAt(bar, rect.center() - QPoint(rect.width() / 4, 0)), kTitle);
        g_Settings.ShowWebpageSnapshotTooltip = showSetting;

        // The Tab Browser's card of that tab.
        run.frame->SendMessage(WM_COMMAND, 45283, 0);
        auto* window = dynamic_cast<CDlgQuickTabs*>(run.frame->m_pQuickTabs);
        QVERIFY(window);
        CExtraView* grid = window->view();
        QCOMPARE(grid->m_arrButtons.size(), 2);
        QWidget* card = grid->m_arrButtons.at(tab);
        QTRY_VERIFY(!card->toolTip().isEmpty());
        QCOMPARE(tipAt(card, card->rect().center()), kTitle);
        run.frame->CloseQuickTabs(0x0100);
        QToolTip::hideText();
    }
};

ORV_TEST_MAIN(TestPageTextTips)
#include "tst_pagetexttips_web.moc"
