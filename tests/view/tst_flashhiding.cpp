#include "view/FlashHiding.h"

#include "TestEnvironment.h"

#include <QApplication>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QtTest>

// Answers of scripts run in a page come back as a signal, so the test waits on signals only.
class ScriptResult : public QObject
{
    Q_OBJECT
signals:
    void done(const QVariant& value);
};

class TestFlashHiding : public QObject
{
    Q_OBJECT

    QVariant run(QWebEnginePage& page, const QString& script)
    {
        ScriptResult result;
        QSignalSpy spy(&result, &ScriptResult::done);
        page.runJavaScript(script, [&result](const QVariant& value) { emit result.done(value); });
        if (!spy.wait(orvtest::kSlowWorkMs))
            return QVariant();
        return spy.at(0).at(0);
    }

private slots:
    void hidesFlashInThePageAndItsFrames()
    {
        QWebEngineProfile profile; // off the record
        QWebEnginePage page(&profile);
        QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
        page.setHtml(QStringLiteral(
            "<html><body>"
            "<object id='flash' classid='clsid:d27cdb6e-ae6d-11cf-96b8-444553540000' width='90' height='90'></object>"
            "<object id='other' classid='clsid:00000000-0000-0000-0000-000000000000' width='90' height='90'></object>"
            "<embed id='swf' type='application/x-unknown' src='movie.SWF' width='90' height='90'>"
            "<embed id='svg' type='application/x-unknown' src='movie.svg' width='90' height='90'>"
            "<iframe id='frame' srcdoc=\"<embed id='inner' type='application/x-unknown' src='a.swf' width='50' height='50'>\"></iframe>"
            "</body></html>"));
        QVERIFY(loaded.wait(orvtest::kSlowWorkMs));
        QVERIFY(loaded.at(0).at(0).toBool());

        run(page, HideFlashScript());
        const QString state = run(page, QStringLiteral(
            "(function(){"
            "function s(e){return e.style.visibility+'/'+e.style.width+'/'+e.style.height;}"
            "var inner=document.getElementById('frame').contentDocument.getElementById('inner');"
            "return [s(document.getElementById('flash')),s(document.getElementById('other')),"
            "s(document.getElementById('swf')),s(document.getElementById('svg')),s(inner)].join(' ');"
            "})()")).toString();
        QCOMPARE(state, QStringLiteral("hidden/0px/0px // hidden/0px/0px // hidden/0px/0px"));
    }
};

ORV_TEST_MAIN(TestFlashHiding)
#include "tst_flashhiding.moc"
