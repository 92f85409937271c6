// The Search pane's own browser on the real engine: it shows the search page of the Config folder.

#include "view/ExplorerBar.h"

#include "platform/webcontrol/WebBrowser.h"
#include "system/FolderHelpers.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

class TestExplorerBarWeb : public QObject
{
    Q_OBJECT

private slots:
    // The page ships as "Search.htm"; the pane asks for "search.htm" and must find it all the same.
    void showsTheSearchPageWhateverItsCase_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("as shipped") << QStringLiteral("Search.htm");
        QTest::newRow("lower case") << QStringLiteral("search.htm");
    }
    void showsTheSearchPageWhateverItsCase()
    {
        QFETCH(QString, fileName);
        const QString config = GetConfigFolder();
        QVERIFY(QDir().mkpath(config));
        QDir(config).remove(QStringLiteral("Search.htm"));
        QDir(config).remove(QStringLiteral("search.htm"));
        QFile page(config + fileName);
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html><head><title>Find it</title></head><body>search</body></html>");
        page.close();

        CExplorerBar bar;
        bar.resize(300, 400);
        QCOMPARE(bar.CreateBrowser(), 0);
        QVERIFY(bar.Browser());
        QSignalSpy complete(bar.Browser(), &orv::webcontrol::WebBrowser::DocumentComplete);
        QVERIFY(complete.wait(orvtest::kSlowWorkMs));
        QCOMPARE(bar.Browser()->LocationName(), QStringLiteral("Find it"));
        QCOMPARE(bar.CreateBrowser(), 0);
    }
};

ORV_TEST_MAIN(TestExplorerBarWeb)
#include "tst_explorerbar_web.moc"
