// A copy of the program that starts while the user types in another program's window (here the
// test's own), on a real X display with a window manager and real keys: its windows come up
// without the keyboard, every key typed goes on into the other program's field, and once the
// typing pauses the new copy's window takes the keyboard by itself.

#include "HttpServer.h"
#include "ProgramProcess.h"
#include "QuestionKeys.h"
#include "SupportFileFixture.h"
#include "TestEnvironment.h"
#include "VirtualDisplay.h"
#include "XdoInput.h"
#include "X11Stacking.h"

#include <QApplication>
#include <QLineEdit>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QtTest>

#include <signal.h>

namespace {

constexpr int kWaitMs = orvtest::kSlowWorkMs;

// The process that shows the window, as the window tells it.
qint64 processOf(quint64 window)
{
    const QString line = orvtest::xprop({QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_WM_PID")});
    bool ok = false;
    const qint64 pid = line.section(u'=', 1).trimmed().toLongLong(&ok);
    return ok ? pid : -1;
}

// A window of the process is managed on the screen.
bool showsWindow(qint64 pid)
{
    const QList<quint64> clients
        = orvtest::windowIdsOf(orvtest::xprop({QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")}));
    return std::any_of(clients.begin(), clients.end(), [pid](quint64 id) { return processOf(id) == pid; });
}

} // namespace

class TestOtherProgramTypingX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ORV_REQUIRE_XDOTOOL();
        QVERIFY(orvtest::PlaceSupportFiles());
        QVERIFY(m_server.isListening());
        m_server.setFallback([](const orvtest::HttpRequest&) {
            return orvtest::HttpResponse::ok("<html><head><link rel=\"icon\" href=\"data:,\"><title>page</title></head>"
                                             "<body>page</body></html>");
        });
    }

    void newCopyLeavesTheTypingInAnotherProgram()
    {
        // The other program: a window with a field the user types in.
        QWidget other;
        auto* field = new QLineEdit(&other);
        auto* layout = new QVBoxLayout(&other);
        layout->addWidget(field);
        other.resize(600, 120);
        other.show();
        QVERIFY(orvtest::shownOnScreen(&other, kWaitMs));
        QVERIFY(orvtest::clickOnScreen(field));
        QTRY_VERIFY_WITH_TIMEOUT(orvtest::hasKeyboard(&other) && field->hasFocus(), kWaitMs);

        QString typed;
        const auto typeOn = [&] {
            const QString chunk = QStringLiteral("the user goes on typing ");
            typed += chunk;
            return questionkeys::typeWhileRunning(questionkeys::typing(chunk, 60));
        };
        QVERIFY(typeOn());

        // A new copy starts meanwhile, as from a link in another program.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), orvtest::VirtualDisplay::instance()->display());
        orvtest::ProgramProcess program([] {
            ::signal(SIGTERM, SIG_DFL);
            ::signal(SIGHUP, SIG_DFL);
        });
        program.setProcessEnvironment(env);
        program.setStandardOutputFile(QProcess::nullDevice());
        program.setStandardErrorFile(QProcess::nullDevice());
        program.start(orvtest::TestEnvironment::binaryDir() + QStringLiteral("/bin/Ondrell"),
                      {m_server.url(QStringLiteral("/page.html")).toString()});
        QVERIFY(program.waitForStarted(kWaitMs));

        // The typing goes on until the new copy's window has been up for a while.
        QElapsedTimer since;
        since.start();
        int chunksWhileShown = 0;
        bool keptKeyboard = true;
        while (chunksWhileShown < 3 && since.elapsed() < 4 * kWaitMs && program.state() == QProcess::Running) {
            if (chunksWhileShown > 0 || showsWindow(program.processId()))
                ++chunksWhileShown;
            QVERIFY(typeOn());
            keptKeyboard = keptKeyboard && orvtest::hasKeyboard(&other);
        }
        QVERIFY2(chunksWhileShown == 3, "the new copy's window never came up while the user typed");
        QTRY_COMPARE_WITH_TIMEOUT(field->text(), typed, kWaitMs);
        QVERIFY2(keptKeyboard, "the new copy's window took the keyboard while the user typed");

        // The user pauses: the new copy's window takes the keyboard by itself.
        QTRY_VERIFY_WITH_TIMEOUT(processOf(orvtest::activeWindow()) == program.processId(), kWaitMs);
    }

private:
    orvtest::HttpServer m_server;
};

ORV_TEST_MAIN_X11(TestOtherProgramTypingX11)
#include "tst_otherprogramtyping_x11.moc"
