/*
 * Exercises the value-only helpers of pagecommands with table rows: text-size steps, zoom command
 * arithmetic and clamping, the zoom pane's cycle and menu entry, mail link encoding, desktop
 * shortcut names and content, and image save targets. Each _data slot adds rows that the slot of
 * the same name fetches, and QTEST compares a result with the named column of the current row.
 */
#include <QtTest>

#include "TestEnvironment.h"
#include "frame/PageCommands.h"

using namespace pagecommands;

class TestPageCommands : public QObject
{
    Q_OBJECT
private slots:
    void textSizeSteps_data();
    void textSizeSteps();
    void stepOfAnEngineZoom_data();
    void stepOfAnEngineZoom();
    void zoomCommands_data();
    void zoomCommands();
    void zoomPaneCycles_data();
    void zoomPaneCycles();
    void mailLinkEncodesEachField();
    void shortcutIsOneFileOnTheDesktop_data();
    void shortcutIsOneFileOnTheDesktop();
    void saveImageTarget_data();
    void saveImageTarget();
};

void TestPageCommands::textSizeSteps_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("shown");
    // Step and shown percent are checked separately. 125 gives step 3, which shows as 150, so a
    // percent does not always survive the round trip. The rows 25 and 15 land on step 0, 400 lands
    // on step 4, and 110 lands on step 2.
    QTest::newRow("25 clamps to 50") << 25 << 0 << 50;
    QTest::newRow("15 from Zoom Out") << 15 << 0 << 50;
    QTest::newRow("75") << 75 << 1 << 75;
    QTest::newRow("100") << 100 << 2 << 100;
    QTest::newRow("125 shares 150's step") << 125 << 3 << 150;
    QTest::newRow("150") << 150 << 3 << 150;
    QTest::newRow("200") << 200 << 4 << 200;
    QTest::newRow("400 clamps to 200") << 400 << 4 << 200;
    QTest::newRow("110 is medium") << 110 << 2 << 100;
}

void TestPageCommands::textSizeSteps()
{
    QFETCH(int, percent);
    QFETCH(int, step);
    QCOMPARE(PercentToStep(percent), step);
    QTEST(StepToPercent(step), "shown");
    // A value past the five steps, 7, comes back from StepToPercent as 7 and is not clamped.
    QCOMPARE(StepToPercent(7), 7);
}

void TestPageCommands::stepOfAnEngineZoom_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<int>("shown");
    // An engine zoom is shown as the largest step not above it, kept within 50 to 200: 175 shows
    // 150, 90 shows 75, 25 rises to 50 and 500 falls to 200.
    QTest::newRow("a step names itself") << 150 << 150;
    QTest::newRow("between 150 and 200") << 175 << 150;
    QTest::newRow("just above 100") << 110 << 100;
    QTest::newRow("just below 100") << 90 << 75;
    QTest::newRow("below the smallest") << 25 << 50;
    QTest::newRow("above the largest") << 500 << 200;
}

void TestPageCommands::stepOfAnEngineZoom()
{
    QFETCH(int, engine);
    QTEST(StepPercentOfZoom(engine), "shown");
}

void TestPageCommands::zoomCommands_data()
{
    QTest::addColumn<uint>("id");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("applied");
    // ZoomForCommand does not clamp by itself. Zoom In from 400 gives 410 and Zoom Out from 25
    // gives 15, which ClampOpticalZoom then raises to 25; from 500, 510 falls back to 500. The
    // Custom row returns the current 130 unchanged.
    QTest::newRow("Zoom In past 400") << 49034u << 400 << 410 << 410;
    QTest::newRow("Zoom Out below 25") << 49035u << 25 << 15 << 25;
    QTest::newRow("Zoom In past 500") << 49034u << 500 << 510 << 500;
    QTest::newRow("400%") << 49036u << 100 << 400 << 400;
    QTest::newRow("125%") << 49039u << 100 << 125 << 125;
    QTest::newRow("25%") << 49043u << 100 << 25 << 25;
    QTest::newRow("Custom leaves it to the dialog") << 49044u << 130 << 130 << 130;
}

void TestPageCommands::zoomCommands()
{
    QFETCH(uint, id);
    QFETCH(int, current);
    QFETCH(int, zoom);
    QCOMPARE(ZoomForCommand(id, current), zoom);
    // The engine's zoom factor covers 25 to 500 percent.
    QTEST(ClampOpticalZoom(zoom), "applied");
}

void TestPageCommands::zoomPaneCycles_data()
{
    QTest::addColumn<bool>("browser7");
    QTest::addColumn<QList<int>>("cycle");
    QTest::newRow("browser 7") << true << QList<int>{100, 125, 150, 100};
    QTest::newRow("older browser") << false << QList<int>{100, 150, 200, 100};
}

void TestPageCommands::zoomPaneCycles()
{
    QFETCH(bool, browser7);
    QFETCH(QList<int>, cycle);
    // Every pair of neighbours is checked, so the last pair proves that the cycle wraps back to
    // 100.
    for (int i = 0; i + 1 < cycle.size(); ++i)
        QCOMPARE(NextPaneZoom(cycle[i], browser7), cycle[i + 1]);
    // 110, which is on neither cycle, also goes to 100.
    QCOMPARE(NextPaneZoom(110, browser7), 100);
    // The zoom menu checks exact levels only.
    QCOMPARE(ZoomMenuEntry(110), 0u);
    QCOMPARE(ZoomMenuEntry(400), 49036u);
    QCOMPARE(ZoomMenuEntry(25), 49043u);
    QCOMPARE(ZoomMenuEntry(125), 49039u);
}

void TestPageCommands::mailLinkEncodesEachField()
{
    // Each field is percent-encoded, so the '&', '=', '?' and '#' in the title and address cannot
    // end their field. The strict parse then checks that the whole link is a valid URL.
    const QString link = MailLink(QStringLiteral("A & B=C?"), QStringLiteral("http://x.test/p?a=1&b=2#f"));
    QCOMPARE(link, QStringLiteral("mailto:?subject=A%20%26%20B%3DC%3F&BODY=http%3A%2F%2Fx.test%2Fp%3Fa%3D1%26b%3D2%23f"));
    const QUrl url(link, QUrl::StrictMode);
    QVERIFY(url.isValid());
    QCOMPARE(url.scheme(), QStringLiteral("mailto"));
}

void TestPageCommands::shortcutIsOneFileOnTheDesktop_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "News of the day" << "News of the day.desktop";
    QTest::newRow("slashes and colons") << "a/b\\c:d" << "a_b_c_d.desktop";
    // Path separators, colons and control characters become underscores, and this row's expected
    // name keeps the file out of parent folders. A blank title becomes Page.
    QTest::newRow("climbing up") << "../../etc/passwd" << "_.._etc_passwd.desktop";
    QTest::newRow("empty") << "  " << "Page.desktop";
    QTest::newRow("control characters") << QStringLiteral("x\ny") << "x_y.desktop";
}

void TestPageCommands::shortcutIsOneFileOnTheDesktop()
{
    QFETCH(QString, title);
    const QString path = ShortcutPath(QStringLiteral("/home/u/Desktop"), title);
    QTEST(path.mid(QStringLiteral("/home/u/Desktop/").size()), "name");
    // Whatever the title, the file must lie directly in the given folder.
    QCOMPARE(QFileInfo(path).absolutePath(), QStringLiteral("/home/u/Desktop"));
    // A newline in the title must not start an Exec line of its own, while the URL line is written
    // whole.
    const QByteArray content = ShortcutContent(QStringLiteral("T\nExec=evil"), QStringLiteral("http://x.test/"));
    QVERIFY(!content.contains("\nExec="));
    QVERIFY(content.contains("\nURL=http://x.test/\n"));
}

void TestPageCommands::saveImageTarget_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("mime");
    // Filters 1 to 5 give jpg, png, bmp, gif and tif. A short suffix on the file name is replaced,
    // while a dot in a folder name, a name starting with a dot and a long suffix all get the new
    // suffix appended. Filter 6 yields an empty target and an empty type.
    QTest::newRow("suffix replaced") << "/p/shot.png" << 1 << "/p/shot.jpg" << "image/jpeg";
    QTest::newRow("no suffix") << "/p/shot" << 2 << "/p/shot.png" << "image/png";
    QTest::newRow("dot in a folder only") << "/p/a.b/shot" << 3 << "/p/a.b/shot.bmp" << "image/bmp";
    QTest::newRow("long suffix kept") << "/p/shot.verylongsuffix" << 4 << "/p/shot.verylongsuffix.gif" << "image/gif";
    QTest::newRow("tiff") << "/p/x.y.jpg" << 5 << "/p/x.y.tif" << "image/tiff";
    QTest::newRow("hidden file") << "/p/.png" << 2 << "/p/.png.png" << "image/png";
    QTest::newRow("other index") << "/p/shot.png" << 6 << "" << "";
}

void TestPageCommands::saveImageTarget()
{
    QFETCH(QString, chosen);
    QFETCH(int, filter);
    QTEST(SaveImageTarget(chosen, filter), "target");
    QTEST(MimeForFilter(filter), "mime");
}

ORV_TEST_MAIN(TestPageCommands)
#include "tst_pagecommands.moc"
