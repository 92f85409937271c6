// A copy of the program that starts while the user types in another program's window, on a real
// X display with a window manager and real keys: a Qt window (the test's own, which stamps the time
// of the user's last key on itself) or a terminal (which stamps nothing). The new copy's windows
// come up without the keyboard, the keys typed go on into the other program, and once the typing
// pauses for a second, by the keys' own times, the new copy's window takes the keyboard by itself,
// a moment later and not before. A busy machine may stall the typing itself for a second: the
// keys' own times tell where the pause was, and the keyboard may go over there and nowhere else.

#include "DisplayWatch.h"
#include "HttpServer.h"
#include "ProgramProcess.h"
#include "QuestionKeys.h"
#include "SupportFileFixture.h"
#include "TestEnvironment.h"
#include "VirtualDisplay.h"
#include "XdoInput.h"
#include "X11Stacking.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QtTest>

#include <signal.h>

namespace {

constexpr int kWaitMs = orvtest::kSlowWorkMs;
// The pause after which a window that waited takes the keyboard.
constexpr quint32 kPauseMs = 1000;
// How much later than the pause a busy machine may hand the keyboard over.
constexpr quint32 kHandOverMs = 6000;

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

// The other program the user types in: what it has received, and whether it has the keyboard.
class OtherProgram
{
public:
    virtual ~OtherProgram() = default;
    virtual bool hasKeyboard() const = 0;
    virtual QString received() const = 0;
};

// The test's own Qt window with a field.
class QtField : public OtherProgram
{
public:
    QtField() : m_field(new QLineEdit(&m_window))
    {
        QObject::connect(m_field, &QLineEdit::returnPressed, m_field, [this] { m_entered = true; });
        auto* layout = new QVBoxLayout(&m_window);
        layout->addWidget(m_field);
        m_window.resize(600, 120);
        m_window.show();
    }
    bool start()
    {
        return orvtest::shownOnScreen(&m_window, kWaitMs) && orvtest::clickOnScreen(m_field)
            && QTest::qWaitFor([this] { return orvtest::hasKeyboard(&m_window) && m_field->hasFocus(); }, kWaitMs);
    }
    bool hasKeyboard() const override { return orvtest::hasKeyboard(&m_window); }
    QString received() const override { return m_field->text() + (m_entered ? QStringLiteral("\n") : QString()); }

private:
    QWidget m_window;
    QLineEdit* m_field;
    bool m_entered = false;
};

// A terminal that writes every key typed into it to a file as it comes, not line by line.
class Terminal : public OtherProgram
{
public:
    ~Terminal() override
    {
        if (m_terminal.state() != QProcess::NotRunning) {
            m_terminal.kill();
            m_terminal.waitForFinished(kWaitMs);
        }
    }
    bool start()
    {
        m_file = orvtest::TestEnvironment::instance()->root() + QStringLiteral("/typed-in-the-terminal.txt");
        m_terminal.start(QStringLiteral("xterm"), {QStringLiteral("-T"), QStringLiteral("Other program"), QStringLiteral("-geometry"),
                                                   QStringLiteral("80x10+600+500"), QStringLiteral("-e"), QStringLiteral("sh"),
                                                   QStringLiteral("-c"), QStringLiteral("stty -icanon min 1 time 0; cat > \"$0\""), m_file});
        if (!m_terminal.waitForStarted(kWaitMs))
            return false;
        QProcess search;
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--pid"),
                                                 QString::number(m_terminal.processId())});
        if (!search.waitForFinished(kWaitMs) || search.exitCode() != 0)
            return false;
        m_window = QString::fromLatin1(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).value(0).toULongLong();
        return m_window != 0
            && orvtest::xdo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(m_window)})
            && QTest::qWaitFor([this] { return hasKeyboard(); }, kWaitMs);
    }
    bool hasKeyboard() const override { return orvtest::activeWindow() == m_window; }
    QString received() const override
    {
        QFile file(m_file);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QProcess m_terminal;
    QString m_file;
    quint64 m_window = 0;
};

} // namespace

class TestOtherProgramTypingX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ORV_REQUIRE_XDOTOOL();
        if (QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty())
            QSKIP("not installed: xterm");
        QVERIFY(orvtest::PlaceSupportFiles());
        QVERIFY(m_server.isListening());
        m_server.setFallback([](const orvtest::HttpRequest&) {
            return orvtest::HttpResponse::ok("<html><head><link rel=\"icon\" href=\"data:,\"><title>page</title></head>"
                                             "<body>page</body></html>");
        });
    }

    void newCopyLeavesTheTypingInAnotherProgram_data()
    {
        QTest::addColumn<bool>("terminal");
        QTest::newRow("a Qt window") << false;
        QTest::newRow("a terminal") << true;
    }

    void newCopyLeavesTheTypingInAnotherProgram()
    {
        QFETCH(bool, terminal);
        orvtest::DisplayWatch display;
        QVERIFY(display.isReady());
        QtField field;
        Terminal shell;
        OtherProgram& other = terminal ? static_cast<OtherProgram&>(shell) : static_cast<OtherProgram&>(field);
        QVERIFY(terminal ? shell.start() : field.start());

        QString typed;
        const auto typeOn = [&](bool last) {
            const QString chunk = last ? QStringLiteral("and stops\n") : QStringLiteral("the user goes on typing ");
            typed += chunk;
            return questionkeys::typeWhileRunning(questionkeys::typing(chunk, 60));
        };
        QVERIFY(typeOn(false));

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
        int chunksWhileShown = 0;
        while (chunksWhileShown < 3 && program.state() == QProcess::Running) {
            if (chunksWhileShown > 0 || showsWindow(program.processId()))
                ++chunksWhileShown;
            QVERIFY(typeOn(chunksWhileShown == 3));
        }
        QVERIFY2(chunksWhileShown == 3, "the new copy's window never came up while the user typed");

        // The user pauses: the new copy's window takes the keyboard by itself.
        QTRY_VERIFY_WITH_TIMEOUT(processOf(orvtest::activeWindow()) == program.processId(), kWaitMs);
        display.read();
        // One key a character.
        QCOMPARE(display.keys.size(), typed.size());

        // The other program has every key up to the first pause of a second, by the keys' own
        // times, in order; on a quiet machine that is all of them.
        qsizetype kept = 1;
        while (kept < display.keys.size() && display.keys.at(kept) - display.keys.at(kept - 1) < kPauseMs)
            ++kept;
        if (kept < display.keys.size())
            qInfo("the machine stalled the typing for %u ms after key %lld",
                  display.keys.at(kept) - display.keys.at(kept - 1), qlonglong(kept));
        QTRY_VERIFY2_WITH_TIMEOUT(other.received().size() >= kept,
                                  qPrintable(QStringLiteral("the other program has \"%1\" of the first %2 keys of \"%3\"")
                                                 .arg(other.received()).arg(kept).arg(typed)),
                                  kWaitMs);
        const QString received = other.received();
        QVERIFY2(typed.startsWith(received) && received.size() >= kept,
                 qPrintable(QStringLiteral("the other program has \"%1\" of \"%2\"").arg(received, typed)));
        // Where the other program lost a key, the user had paused before it.
        const qsizetype lost = received.size();
        QVERIFY2(lost == typed.size() || display.keys.at(lost) - display.keys.at(lost - 1) >= kPauseMs,
                 qPrintable(QStringLiteral("the new copy took the keyboard %1 ms after a key").arg(display.keys.at(lost) - display.keys.at(lost - 1))));

        // The keyboard went over once that pause was over, and not much later.
        const quint32 lastKept = display.keys.at(lost - 1);
        std::optional<quint32> handedOver;
        for (const orvtest::DisplayWatch::Activation& activation : std::as_const(display.activations)) {
            if (qint32(activation.time - lastKept) >= 0) {
                handedOver = activation.time;
                break;
            }
        }
        QVERIFY(handedOver);
        const quint32 after = *handedOver - lastKept;
        QVERIFY2(after >= kPauseMs && after <= kPauseMs + kHandOverMs,
                 qPrintable(QStringLiteral("the keyboard went over %1 ms after the last key").arg(after)));
    }

private:
    orvtest::HttpServer m_server;
};

ORV_TEST_MAIN_X11(TestOtherProgramTypingX11)
#include "tst_otherprogramtyping_x11.moc"
