// The update wizard against a local server: the state table of the command, the check's result
// pages, the download with its lists and checks, and the hand-over to the updater.

#include "updates/UpdateFlags.h"
#include "updates/UpdateHistory.h"
#include "updates/UpdateTransfer.h"
#include "updates/UpdateWizard.h"

#include "HttpServer.h"
#include "TestEnvironment.h"
#include "UpdateSigning.h"

#include "platform/framework/Dialog.h"
#include "platform/framework/MessageBox.h"
#include "platform/os/Launcher.h"
#include "platform/registry/AppProfile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

using orvtest::HttpServer;

namespace {

// Host handed to the wizard: one flag answers both connectivity questions, and every address
// opened and every close request is recorded so tests can assert on what the wizard asked for.
class TestHost : public CUpdateWizardHost
{
public:
    // Returned by GetMainWindow and shown in init before each test.
    QWidget window;
    // Read by both IsConnectedToInternet and CheckConnection; only notConnectedShowsModalProblem
    // turns it off.
    bool connected = true;
    // Every address passed to OpenUrlInNewTab, in call order.
    QStringList opened;
    // Counts CloseMainFrame calls: tests expect 1 after a refused download, a successful hand-over
    // or Exit on a critical update, and 0 otherwise.
    int closes = 0;

    // The interface asks for a non-const pointer from a const method, hence the const_cast.
    QWidget* GetMainWindow() const override { return const_cast<QWidget*>(&window); }
    bool IsConnectedToInternet() override { return connected; }
    bool CheckConnection(const QString&) override { return connected; }
    bool AttemptConnect() override { return true; }
    void OpenUrlInNewTab(const QString& address) override { opened << address; }
    void CloseMainFrame() override { ++closes; }
    void SetUpdateButtonIcon(const QIcon&) override {}
};

// Lowercase hex SHA-256, the form serve writes into each sha256_N tag, so a file compared against
// sha(content) matches byte for byte.
QByteArray sha(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// An unreadable or absent file yields the marker "<missing>" rather than empty bytes, so a
// comparison with expected content fails visibly instead of matching an empty file.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Writes each UTF-16 code unit low byte first, with no byte-order mark; e.g. "a\n" becomes 61 00
// 0A 00. A character outside the BMP comes out as its two surrogate units.
QByteArray utf16le(const QString& text)
{
    QByteArray bytes;
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xff));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// Looks the control up by id on the page, fails the test with the id as message when it is absent
// or not a button, then clicks it synchronously.
void press(QWidget* page, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(page, id));
    QVERIFY2(button, qPrintable(QString::number(id)));
    button->click();
}

// One file of the served release; hash and size stay unset to advertise the true values, or are
// set to make the description disagree with the served body.
struct File
{
    File(const QString& p, const QByteArray& c) : path(p), content(c) {}
    File(const char* p, const QByteArray& c) : path(QString::fromLatin1(p)), content(c) {}
    // A path starting with "http" is written into the description as the full address and is not
    // added to the server.
    QString path; // on the server
    QByteArray content;
    QByteArray hash;  // empty: the right one
    qint64 size = -1; // -1: the right one
};

} // namespace

// Each test gets a new server, two temporary folders, a host and a wizard from init; tests drive
// the wizard by calling its command, pressing page buttons by id and reading its public state and
// page pointers.
class TestUpdateWizard : public QObject
{
    Q_OBJECT

private:
    // Signs each served description; init installs its public key so the wizard accepts exactly
    // these signatures.
    TestSigningKey m_key;
    std::unique_ptr<HttpServer> m_server;
    // The wizard's download folder; m_program below is its program folder, where the updater is
    // expected to end up.
    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<QTemporaryDir> m_program;
    std::unique_ptr<TestHost> m_host;
    std::unique_ptr<CUpdateWizard> m_wizard;

    // Serves a signed description of one release newer than any program version.
    void serve(const QList<File>& files, const QString& critical = {}, bool sign = true)
    {
        // The critical tag is emitted only for a non-empty value; checkOutcome and
        // passiveDownloadOpensFirstAddress pass "-1", criticalUpdate passes "1".
        QByteArray release = "<release><name>Orvella 9</name><date>2099.01.01</date><version>9999.99.99</version>"
                             "<desc>https://example.com/notes</desc><extradesc>Fixes</extradesc>";
        if (!critical.isEmpty())
            release += "<critical>" + critical.toUtf8() + "</critical>";
        // Tags are numbered by position: the second file gets url1, size1 and sha256_1.
        for (int i = 0; i < files.size(); ++i) {
            const File& f = files[i];
            const QByteArray n = QByteArray::number(i);
            // Served paths are turned into this server's absolute address; unsafeFileNameRefused
            // relies on the http branch to advertise a directory address.
            const QString url = f.path.startsWith(QLatin1String("http")) ? f.path : m_server->url(f.path).toString();
            release += "<url" + n + ">" + url.toUtf8() + "</url" + n + ">";
            // A size of -1 advertises the body's real length; mismatchRefused's size row
            // advertises one byte more.
            release += "<size" + n + ">" + QByteArray::number(f.size >= 0 ? f.size : f.content.size()) + "</size" + n + ">";
            release += "<sha256_" + n + ">" + (f.hash.isEmpty() ? sha(f.content) : f.hash) + "</sha256_" + n + ">";
            if (!f.path.startsWith(QLatin1String("http")))
                m_server->addPage(f.path, f.content, "application/octet-stream");
        }
        release += "</release>";
        // The signature covers exactly these bytes; with sign false, 64 'x' bytes are served in
        // its place and the check must end on the problem page.
        const QByteArray description = "<updates>" + release + "</updates>";
        m_server->addPage(QStringLiteral("/info.xml"), description, "text/xml");
        m_server->addPage(QStringLiteral("/info.xml.sig"), sign ? m_key.sign(description) : QByteArray(64, 'x'),
                          "application/octet-stream");
    }

    // Polls the wizard's state until it equals state or kSlowWorkMs runs out, returning false on
    // timeout.
    bool waitForState(int state)
    {
        return QTest::qWaitFor([&] { return m_wizard->m_nUpdateState == state; }, orvtest::kSlowWorkMs);
    }

    // Runs the command and waits for the check to end on a result page.
    void checkUntil(int state)
    {
        m_wizard->OnCheckForUpdates();
        // The checking page exists right after the command returns, so the check itself runs while
        // the event loop spins in waitForState.
        QVERIFY(m_wizard->m_pCheckingPage);
        QVERIFY(waitForState(state));
    }

private slots:
    void init()
    {
        // These flags are globals shared by every wizard, so a flag left set by an earlier test
        // would change this one's outcome.
        g_bUpdateCancelled = 0;
        g_bUpdateDownloading = false;
        // Installed before the wizard is built so that every check in the test verifies against
        // m_key.
        SetUpdateSigningKey(m_key.publicKey());
        m_server = std::make_unique<HttpServer>();
        m_temp = std::make_unique<QTemporaryDir>();
        m_program = std::make_unique<QTemporaryDir>();
        m_host = std::make_unique<TestHost>();
        m_wizard = std::make_unique<CUpdateWizard>(m_host.get());
        // The trailing slash matters: the tests build file paths by plain concatenation, e.g. temp
        // + "a.dll".
        m_wizard->m_strTempFolder = m_temp->path() + QLatin1Char('/');
        m_wizard->m_strProgramFolder = m_program->path() + QLatin1Char('/');
        m_wizard->m_strDescriptionAddress = m_server->url(QStringLiteral("/info.xml")).toString();
        m_host->window.show();
    }
    // The wizard holds a raw pointer to the host, so it is destroyed first; server and folders are
    // replaced by the next init.
    void cleanup()
    {
        m_wizard.reset();
        m_host.reset();
    }

    // The check's outcome: which page shows and in which state the wizard is.
    void checkOutcome_data()
    {
        // outcome picks what the server serves, state is the expected end state, page is the one
        // result page that must be visible.
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("page");
        QTest::newRow("update") << "update" << 2 << "available";
        QTest::newRow("passive update") << "passive" << 5 << "passive";
        QTest::newRow("bad signature") << "badsig" << 5 << "problem";
        // The only outcome expected to end in state 0 rather than 5; a successful update stays in
        // 2.
        QTest::newRow("description 404") << "404" << 0 << "problem";
        QTest::newRow("no newer version") << "old" << 5 << "none";
        QTest::newRow("empty description") << "empty" << 5 << "problem";
    }
    void checkOutcome()
    {
        QFETCH(QString, outcome);
        QFETCH(int, state);
        QFETCH(QString, page);
        if (outcome == QLatin1String("update"))
            serve({{"/a.dll_", "A"}});
        else if (outcome == QLatin1String("passive"))
            serve({{"/a.exe", "A"}}, QStringLiteral("-1"));
        else if (outcome == QLatin1String("badsig"))
            serve({{"/a.dll", "A"}}, {}, false);
        else if (outcome == QLatin1String("404"))
            m_server->addStatus(QStringLiteral("/info.xml"), 404);
        else if (outcome == QLatin1String("old")) {
            // A minimal description with version 0, validly signed, so only the version comparison
            // decides the page.
            const QByteArray d = "<updates><release><date>1</date><version>0</version></release></updates>";
            m_server->addPage(QStringLiteral("/info.xml"), d);
            m_server->addPage(QStringLiteral("/info.xml.sig"), m_key.sign(d));
        } else {
            // An empty body with a valid signature, so the problem page comes from the content and
            // not from the signature.
            m_server->addPage(QStringLiteral("/info.xml"), QByteArray());
            m_server->addPage(QStringLiteral("/info.xml.sig"), m_key.sign(QByteArray()));
        }
        m_wizard->OnCheckForUpdates();
        QVERIFY(waitForState(state));
        // The state can change before the pages swap, so the test also waits for the checking page
        // to be gone or hidden.
        QVERIFY(QTest::qWaitFor([&] { return !m_wizard->m_pCheckingPage || !m_wizard->m_pCheckingPage->isVisible(); }, orvtest::kSlowWorkMs));
        // All four page pointers are dereferenced below, so each must exist once the check has
        // ended; the loop asserts that only the expected one is visible.
        const QMap<QString, QWidget*> pages = {{"available", m_wizard->m_pUpdateAvailablePage},
                                               {"passive", m_wizard->m_pPassivePage},
                                               {"problem", m_wizard->m_pUpdateProblemPage},
                                               {"none", m_wizard->m_pNoUpdatesPage}};
        for (auto it = pages.begin(); it != pages.end(); ++it)
            QCOMPARE(it.value()->isVisible(), it.key() == page);
        QCOMPARE(m_wizard->m_nUpdateState, state);
        // Each result allows a new check: the command starts over with new pages.
        if (state != 2) {
            // A QPointer becomes null when its widget is destroyed, so the check below proves the
            // old checking page was deleted, not merely hidden.
            const QPointer<QWidget> oldChecking = m_wizard->m_pCheckingPage.data();
            m_wizard->OnCheckForUpdates();
            QVERIFY(!oldChecking);
            QVERIFY(m_wizard->m_pCheckingPage && m_wizard->m_pCheckingPage->isVisible());
        }
    }

    // In states 1 to 4 the command only brings back the page of the state.
    void commandReshowsPageOfState()
    {
        serve({{"/a.dll", "A"}});
        checkUntil(2);
        QWidget* available = m_wizard->m_pUpdateAvailablePage;
        press(available, 55001); // Not Now
        QVERIFY(!available->isVisible());
        QCOMPARE(m_wizard->m_nUpdateState, 2);
        // Snapshot of the request count: an unchanged count afterwards proves the reshown page
        // came without a new check.
        const int requests = m_server->requestCount();
        m_wizard->OnCheckForUpdates();
        QCOMPARE(m_wizard->m_pUpdateAvailablePage.data(), available);
        QVERIFY(available->isVisible());
        QCOMPARE(m_server->requestCount(), requests);
        // Label 55006 is expected to carry the release name from the description.
        QCOMPARE(qobject_cast<QLabel*>(GetDlgItem(available, 55006))->text(), QStringLiteral("Orvella 9"));
    }

    void cancelledCheckLeavesNoPage()
    {
        serve({{"/a.dll", "A"}});
        m_wizard->OnCheckForUpdates();
        const QPointer<QWidget> checking = m_wizard->m_pCheckingPage.data();
        // Set while the check is still running; the checking page must then be destroyed and the
        // state fall back to 0.
        g_bUpdateCancelled = 1;
        QVERIFY(QTest::qWaitFor([&] { return checking.isNull(); }, orvtest::kSlowWorkMs));
        QCOMPARE(m_wizard->m_nUpdateState, 0);
        // g_bUpdateCancelled is not cleared by the test, so reaching state 2 requires the new
        // command to run a full check regardless.
        m_wizard->OnCheckForUpdates();
        QVERIFY(m_wizard->m_pCheckingPage && m_wizard->m_pCheckingPage->isVisible());
        QVERIFY(waitForState(2));
    }

    // Cancel on the Checking page only hides it: the check goes on and shows its result.
    void checkingCancelOnlyHides()
    {
        serve({{"/a.dll", "A"}});
        m_wizard->OnCheckForUpdates();
        press(m_wizard->m_pCheckingPage, 55011);
        QVERIFY(!m_wizard->m_pCheckingPage->isVisible());
        QVERIFY(QTest::qWaitFor([&] { return m_wizard->m_pUpdateAvailablePage->isVisible(); }, orvtest::kSlowWorkMs));
        QCOMPARE(m_wizard->m_nUpdateState, 2);
        // After the result, controls 55008 and 55009 of the hidden checking page are expected to
        // be disabled.
        QVERIFY(!GetDlgItem(m_wizard->m_pCheckingPage, 55008)->isEnabled());
        QVERIFY(!GetDlgItem(m_wizard->m_pCheckingPage, 55009)->isEnabled());
    }

    void notConnectedShowsModalProblem()
    {
        m_host->connected = false;
        // Records the modal dialogs opened while it lives; exactly one, template 55155, is
        // expected, and the server must see no request at all.
        CDialogResponder responder;
        m_wizard->OnCheckForUpdates();
        QCOMPARE(responder.templates(), QList<UINT>{55155});
        QCOMPARE(m_wizard->m_nUpdateState, 5);
        QVERIFY(!m_wizard->m_pCheckingPage);
        QCOMPARE(m_server->requestCount(), 0);
    }

    void passiveDownloadOpensFirstAddress()
    {
        serve({{"/setup.exe", "S"}, {"/other.exe", "O"}}, QStringLiteral("-1"));
        m_wizard->OnCheckForUpdates();
        QVERIFY(QTest::qWaitFor([&] { return m_wizard->m_pPassivePage->isVisible(); }, orvtest::kSlowWorkMs));
        QCOMPARE(m_wizard->m_nUpdateState, 5);
        press(m_wizard->m_pPassivePage, 55017);
        // Of the two advertised files only the first address is opened, and the state returns to
        // 0.
        QCOMPARE(m_host->opened, QStringList{m_server->url(QStringLiteral("/setup.exe")).toString()});
        QCOMPARE(m_wizard->m_nUpdateState, 0);
    }

    // Three files, the updater among them: the lists name the others and version.info, in
    // UTF-16LE with LF alone; the updater is in the program folder, executable.
    void downloadWritesListsByteExact()
    {
        // A shell script, so it can really be made executable; the trailing "_" of a.dll_ and
        // Orvupdate.exe_ is expected to be dropped from the saved names.
        const QByteArray updater = "#!/bin/sh\nexit 0\n";
        serve({{"/a.dll_", QByteArray(5000, 'a')}, {"/Orvupdate.exe_", updater}, {"/b.dat", QByteArray(3000, 'b')}});
        checkUntil(2);
        press(m_wizard->m_pUpdateAvailablePage, 55017);
        // Pressing 55017 runs the whole download before returning, since state 4 and the
        // downloaded page are checked at once.
        QCOMPARE(m_wizard->m_nUpdateState, 4);
        QVERIFY(m_wizard->m_pUpdateDownloadedPage->isVisible());
        QVERIFY(!m_wizard->m_pDownloadPage->isVisible());
        const QString temp = m_wizard->m_strTempFolder;
        // Lines follow the served order, the updater excluded and version.info last; the first
        // list holds full temp paths, the copy bare names.
        QCOMPARE(readAll(temp + "VS_config.txt"),
                 utf16le(temp + "a.dll\n" + temp + "b.dat\n" + temp + "version.info\n"));
        QCOMPARE(readAll(temp + "VS_config_copy.txt"), utf16le("a.dll\nb.dat\nversion.info\n"));
        // The release version, with no line end.
        QCOMPARE(readAll(temp + "version.info"), QByteArray("9999.99.99"));
        QCOMPARE(readAll(temp + "a.dll"), QByteArray(5000, 'a'));
        const QString installed = m_wizard->m_strProgramFolder + "Orvupdate.exe";
        QCOMPARE(readAll(installed), updater);
        QVERIFY(QFileInfo(installed).isExecutable());
        // The updater is moved to the program folder, not left in temp.
        QVERIFY(!QFile::exists(temp + "Orvupdate.exe"));
        QCOMPARE(m_host->closes, 0);
        QVERIFY(g_bUpdateDownloading);
        // The download page's status label keeps its last text: the third file, b.dat, out of
        // three.
        const QString status = qobject_cast<QLabel*>(GetDlgItem(m_wizard->m_pDownloadPage, 55024))->text();
        QVERIFY2(status.startsWith("Downloading file b.dat"), qPrintable(status));
        QVERIFY2(status.endsWith("\nFile: 3 of 3"), qPrintable(status));
    }

    // A file that does not match its description is refused: removed, never listed, moved or
    // run; the failure is reported and the program closes.
    void mismatchRefused_data()
    {
        // failing is the index of the file made to disagree (0 the updater, 1 b.dat); kind says
        // how.
        QTest::addColumn<int>("failing");
        QTest::addColumn<QString>("kind");
        QTest::newRow("wrong hash of the updater") << 0 << "hash";
        QTest::newRow("wrong hash of a file") << 1 << "hash";
        QTest::newRow("wrong size") << 1 << "size";
        QTest::newRow("no hash") << 1 << "none";
        QTest::newRow("short body") << 1 << "short";
        QTest::newRow("404") << 1 << "404";
    }
    void mismatchRefused()
    {
        QFETCH(int, failing);
        QFETCH(QString, kind);
        QList<File> files = {{"/Orvupdate.exe", "#!/bin/sh\n"}, {"/b.dat", QByteArray(4000, 'b')}};
        File& bad = files[failing];
        // "none" advertises "zz", which is no SHA-256 hex digest; "short" and "404" damage the
        // response instead of the description.
        if (kind == "hash")
            bad.hash = sha("other");
        else if (kind == "size")
            bad.size = bad.content.size() + 1;
        else if (kind == "none")
            bad.hash = "zz";
        serve(files);
        // Done after serve, since these calls replace the page that serve registered for the same
        // path.
        if (kind == "short")
            m_server->route(bad.path, orvtest::HttpResponse::ok(bad.content).cutShortAfter(100));
        else if (kind == "404")
            m_server->addStatus(bad.path, 404);
        checkUntil(2);
        CMessageBoxResponder boxes;
        // Answers the one failure box the download is expected to show.
        boxes.queueAnswer(IDOK);
        press(m_wizard->m_pUpdateAvailablePage, 55017);
        QCOMPARE(boxes.count(), 1);
        const QString text = boxes.requests().first().text;
        QVERIFY2(text.contains(m_server->url(bad.path).toString()), qPrintable(text));
        QVERIFY(text.startsWith("Update name: Orvella 9"));
        QCOMPARE(m_host->closes, 1);
        QVERIFY(!g_bUpdateDownloading);
        QCOMPARE(m_wizard->m_nUpdateState, 3);
        const QString name = bad.path.mid(1);
        QVERIFY(!QFile::exists(m_wizard->m_strTempFolder + name));
        // When b.dat fails, the updater served before it may already be installed; only a failing
        // updater must leave none.
        QVERIFY(!QFile::exists(m_wizard->m_strProgramFolder + "Orvupdate.exe") || failing != 0);
        // Only verified files are listed; no version.info line.
        const QByteArray list = readAll(m_wizard->m_strTempFolder + "VS_config_copy.txt");
        QVERIFY(!list.contains(utf16le("b.dat")));
        QVERIFY(!list.contains(utf16le("version.info")));
    }

    void unsafeFileNameRefused()
    {
        // A directory address ending in "/" gives no file name to save; one box and one close are
        // expected, with no answer queued.
        serve({{m_server->url("/dir/").toString(), ""}});
        checkUntil(2);
        CMessageBoxResponder boxes;
        press(m_wizard->m_pUpdateAvailablePage, 55017);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(m_host->closes, 1);
    }

    // Restart Now: history line, start page, the updater started by its absolute path, then
    // the normal close; when the updater does not start, the program stays.
    void restartNow_data()
    {
        // present writes an updater into the program folder, starts is what the launch recorder
        // reports, message is the first box's text; an empty message means the hand-over succeeds.
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("starts");
        QTest::addColumn<QString>("message");
        QTest::newRow("updater starts") << true << true << "";
        QTest::newRow("updater cannot start") << true << false << "The operating system denied access to the specified file.";
        QTest::newRow("updater missing") << false << true << "The specified file was not found.";
    }
    void restartNow()
    {
        QFETCH(bool, present);
        QFETCH(bool, starts);
        QFETCH(QString, message);
        serve({{"/a.dll", "A"}});
        checkUntil(2);
        press(m_wizard->m_pUpdateAvailablePage, 55017);
        QCOMPARE(m_wizard->m_nUpdateState, 4);
        // Downloading a.dll installs no updater, so the test writes one itself when the row wants
        // it present.
        const QString updater = m_wizard->m_strProgramFolder + "Orvupdate.exe";
        if (present) {
            QFile file(updater);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n");
        }
        const QString history = UpdateHistoryPath();
        // Removed so the count reflects this row only; ReadUpdateHistory must still succeed when
        // nothing was written.
        QFile::remove(history);
        orv::os::LaunchRecorder launches;
        launches.setResult(starts);
        CMessageBoxResponder boxes;
        CAppProfile profile(QStringLiteral("Orvella"));
        profile.SetRegistryKey(QStringLiteral("Fennick\\Orvella\\3.2"));
        // The successful row sets this value to the release's desc address, so each row starts
        // from an empty one.
        profile.WriteProfileString("MainFrame", "StartupPage", QString()); // an earlier row's
        press(m_wizard->m_pUpdateDownloadedPage, 55018);
        const bool handedOver = message.isEmpty();
        // A failed hand-over records nothing, however often it is tried.
        if (!handedOver)
            press(m_wizard->m_pUpdateDownloadedPage, 55018);

        UpdateHistory table;
        QVERIFY(ReadUpdateHistory(table, history));
        QCOMPARE(table.count(), handedOver ? 1 : 0);
        QCOMPARE(profile.GetProfileString("MainFrame", "StartupPage"),
                 handedOver ? QStringLiteral("https://example.com/notes") : QString());
        if (handedOver) {
            QCOMPARE(table.items[0].name, QStringLiteral("Orvella 9"));
            QCOMPARE(table.items[0].description, QStringLiteral("Fixes"));
            QVERIFY(table.items[0].installation.startsWith("Installed on:"));
            QCOMPARE(table.items[0].status, QStringLiteral("Status Successfully installed."));
        }

        if (present) {
            // A failing launch is tried again on the second press, giving two requests; a missing
            // updater is caught before any launch.
            QCOMPARE(launches.requests().size(), handedOver ? 1 : 2);
            QCOMPARE(launches.requests().first().program, updater);
            QVERIFY(launches.requests().first().arguments.isEmpty());
        } else {
            QVERIFY(launches.requests().isEmpty());
        }
        QCOMPARE(m_host->closes, handedOver ? 1 : 0);
        // Each failed hand-over shows one box, hence two.
        QCOMPARE(boxes.count(), handedOver ? 0 : 2);
        if (!message.isEmpty())
            QCOMPARE(boxes.requests().first().text, message);
        QCOMPARE(m_wizard->m_nUpdateState, 0);
    }

    // A critical update: Not Now asks; Continue downloads, Exit Orvella closes.
    void criticalUpdate_data()
    {
        // The answer the dialog with template 2015 returns.
        QTest::addColumn<int>("answer");
        QTest::newRow("continue") << int(IDOK);
        QTest::newRow("exit") << int(IDCANCEL);
    }
    void criticalUpdate()
    {
        QFETCH(int, answer);
        serve({{"/a.dll", "A"}}, QStringLiteral("1"));
        checkUntil(2);
        CDialogResponder responder;
        responder.queueAnswer(answer);
        // On a critical release Not Now opens the dialog: IDOK goes on to the download and state
        // 4, IDCANCEL sets the cancel flag, closes and leaves the state at 2.
        press(m_wizard->m_pUpdateAvailablePage, 55001);
        QCOMPARE(responder.templates(), QList<UINT>{2015});
        if (answer == IDOK) {
            QCOMPARE(m_wizard->m_nUpdateState, 4);
            QCOMPARE(m_host->closes, 0);
        } else {
            QCOMPARE(m_wizard->m_nUpdateState, 2);
            QCOMPARE(m_host->closes, 1);
            QVERIFY(g_bUpdateCancelled.load());
        }
    }

    void menuTextByState_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("downloading");
        QTest::addColumn<QString>("text");
        QTest::newRow("checking") << 1 << true << "Checking for updates";
        QTest::newRow("available") << 2 << true << "Update available";
        QTest::newRow("downloading") << 3 << true << "Downloading update";
        QTest::newRow("downloaded") << 4 << true << "Update downloaded";
        QTest::newRow("finished") << 5 << true << "Check for updates";
        // With g_bUpdateDownloading false, MenuText is expected to return an empty string even in
        // state 2.
        QTest::newRow("not downloading keeps text") << 2 << false << "";
    }
    void menuTextByState()
    {
        QFETCH(int, state);
        QFETCH(bool, downloading);
        // Set in every row so that only the state and the downloading flag vary.
        g_bInternetConnected = 1;
        g_bUpdateDownloading = downloading;
        m_wizard->m_nUpdateState = state;
        // Compares MenuText with the current row's text column.
        QTEST(m_wizard->MenuText(), "text");
    }
};

ORV_TEST_MAIN(TestUpdateWizard)
#include "tst_updatewizard.moc"
