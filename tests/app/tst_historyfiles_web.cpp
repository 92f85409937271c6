// The address history and the browsing history on disk, through the program's start and its
// close: a damaged file is set aside and the user told once; addresses the user deleted in
// Options stay deleted after a close and after a kill.

#include "AppRunFixture.h"
#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "ProgramProcess.h"
#include "SupportFileFixture.h"
#include "TestEnvironment.h"

#include "commands/CommandIds.h"
#include "navigation/ComboBoxURL.h"
#include "navigation/HistoryTree.h"
#include "navigation/LastVisitedSites.h"
#include "options/OptionsDialog.h"
#include "options/PageGeneral.h"
#include "settings/FrameSettings.h"
#include "system/FolderHelpers.h"
#include "tabs/TabOpening.h"
#include "updates/UpdateFlags.h"

#include "platform/framework/Dialog.h"
#include "platform/framework/MessageBox.h"
#include "platform/registry/AppProfile.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryValues.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/Control.h"
#include "platform/webcontrol/UrlHistory.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr int kStoreWaitMs = 60000;
constexpr int kCutTo = 120;
constexpr UINT ID_TOOLS_OPTIONS = 32803;

CAppProfile profile()
{
    CAppProfile p;
    p.SetProfileName(QStringLiteral("Orvella"));
    p.SetRegistryKey(QString::fromLatin1(COrvApp::kRegistryKey));
    return p;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString addressFile()
{
    return CLastVisitedSites::DefaultFilePath();
}

QString browsingFile()
{
    return orv::webcontrol::UrlHistory::defaultPath();
}

bool cutFile(const QString& path, int size)
{
    QFile file(path);
    return file.size() > size && file.resize(size);
}

// The start as the program starts, and its close as the user closes the window. Message boxes
// are answered; a dialog other than Options is cancelled.
struct Run : orvtest::AppRun
{
    CDialogResponder dialogs;
    std::function<void(CPageGeneral&)> inOptions;

    Run()
    {
        // A new process's start: the close of a run before it is over.
        g_bClosing = false;
        dialogs.setAnswerFunction([this](CDialog& running) {
            auto* options = dynamic_cast<COptionsDialog*>(&running);
            if (!options)
                return int(IDCANCEL);
            for (COptionsPage* page : options->Pages()) {
                if (auto* general = dynamic_cast<CPageGeneral*>(page); general && inOptions)
                    inOptions(*general);
            }
            return int(IDOK);
        });
        start();
    }
    // The boxes that told of a history file that could not be read.
    QStringList historyNotices() const
    {
        QStringList texts;
        for (const MessageBoxRequest& box : boxes->requests()) {
            if (box.text.contains(QLatin1String("could not be read")))
                texts << box.text;
        }
        return texts;
    }
    // Typed into the address box, Enter; true once the page is in.
    bool visit(const QString& address)
    {
        COrvView* tab = view();
        CComboBoxURL* box = GetAddressCombo();
        if (!tab || !box)
            return false;
        QSignalSpy done(tab->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        // The start's own blank page first, as a user sees it in before typing.
        if (tab->GetBrowserApp()->ReadyState() != READYSTATE_COMPLETE && !browsertest::waitForTopLevel(done))
            return false;
        done.clear();
        QLineEdit* edit = box->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, address);
        QTest::keyClick(edit, Qt::Key_Return);
        return browsertest::waitForTopLevel(done, QUrl(address)) && box->Sites().Find(address) >= 0;
    }
    // Tools > Options, as the menu runs it.
    bool openOptions() { return pickFromMenu(ID_TOOLS_OPTIONS); }
    bool pickFromMenu(UINT id)
    {
        orv::toolkit::Control* entry = frame() ? frame()->m_pMenuBar->findControl(id, true) : nullptr;
        if (!entry)
            return false;
        entry->action()->trigger();
        return true;
    }
    // The History pane, shown as View > History shows it; null when it does not come.
    CHisTreeCtrl* historyPane()
    {
        const auto shownTree = [this]() -> CHisTreeCtrl* {
            auto* tree = frame() ? frame()->findChild<CHisTreeCtrl*>() : nullptr;
            return tree && tree->isVisible() ? tree : nullptr;
        };
        if (!shownTree() && !pickFromMenu(ID_VIEW_HISTORY))
            return nullptr;
        return QTest::qWaitFor([&] { return shownTree() != nullptr; }, kStoreWaitMs) ? shownTree() : nullptr;
    }
};

// The pages the History pane lists, by their text, under every day and site.
QStringList paneRows(const QTreeWidget* tree)
{
    QStringList rows;
    std::function<void(const QTreeWidgetItem*)> walk = [&](const QTreeWidgetItem* item) {
        if (item->data(0, CHisTreeCtrl::ImageRole).toInt() == CHisTreeCtrl::ImagePage)
            rows << item->text(0);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i));
    return rows;
}

// Sets or clears the immutable attribute of a folder; false where the file system has none.
bool setImmutable(const QString& folder, bool immutable)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

bool canCreateIn(const QString& folder)
{
    QFile probe(folder + QStringLiteral("/probe"));
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.remove();
    return true;
}

// Nothing in the folder can be renamed or made any more, whatever its mode (the program makes
// its folders private again at each start): its immutable attribute is set.
bool lockFolder(const QString& folder)
{
    return setImmutable(folder, true) && !canCreateIn(folder);
}

void unlockFolder(const QString& folder)
{
    setImmutable(folder, false);
}

QStringList listed(const QComboBox* list)
{
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->itemText(i);
    return entries;
}

// The system browser's typed addresses, url1 to url20 (the ones Delete All blanks).
QStringList typedUrls()
{
    QStringList urls;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, QString::fromLatin1(kTypedUrlsKey), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return urls;
    for (int i = 1; i <= 20; ++i) {
        QString url;
        orv::registry::values::readString(key, QStringLiteral("url%1").arg(i), &url);
        urls << url;
    }
    RegCloseKey(key);
    return urls;
}

// Addresses typed into the system browser, as it keeps them.
void typeIntoSystemBrowser(const QStringList& urls)
{
    HKEY key = nullptr;
    QCOMPARE(RegCreateKeyEx(HKEY_CURRENT_USER, QString::fromLatin1(kTypedUrlsKey), 0, QString(), 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
             LONG(ERROR_SUCCESS));
    for (int i = 0; i < urls.size(); ++i)
        QCOMPARE(orv::registry::values::writeString(key, QStringLiteral("url%1").arg(i + 1), urls.at(i)), LONG(ERROR_SUCCESS));
    RegCloseKey(key);
}

} // namespace

class TestHistoryFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    // First: the process loads its browsing history once, and this start must be the one.
    void damagedHistoryFilesAreSetAside();
    void deletedAddressesStayDeleted_data();
    void deletedAddressesStayDeleted();
    void deleteAllEmptiesTheVisitedPages();
    void deleteAllAsksOnceForBothBoxes_data();
    void deleteAllAsksOnceForBothBoxes();
    void addressNoticeIsToldOnce();

private:
    orvtest::HttpServer m_server;
};

void TestHistoryFiles::initTestCase()
{
    QVERIFY(m_server.isListening());
    m_server.setFallback([](const orvtest::HttpRequest& request) {
        return orvtest::HttpResponse::ok("<html><head><title>Page " + request.path.toUtf8()
                                         + "</title></head><body>page</body></html>");
    });
}

void TestHistoryFiles::init()
{
    g_Settings = FrameSettings{};
    QDir(GetAppDataFolder()).removeRecursively();
    QVERIFY(orvtest::PlaceSupportFiles(GetAppDataFolder()));
    // A blank start page: nothing goes to the network on its own.
    QVERIFY(profile().WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("Startup"), 0));
}

// Both history files, as a killed run of the program left them, cut to 120 bytes: each is kept
// aside with its bytes, new ones take their places, the user is told once, and the pages
// visited from then on are there after a restart.
void TestHistoryFiles::damagedHistoryFilesAreSetAside()
{
    const QString before = m_server.url(QStringLiteral("/before-the-damage-with-a-long-name.html")).toString();
    {
        orvtest::ProgramProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ORVELLA_REGISTRY_HKLM_READONLY"), QStringLiteral("1"));
        program.setProcessEnvironment(env);
        program.start(orvtest::TestEnvironment::binaryDir() + QStringLiteral("/bin/Ondrell"), {before});
        QVERIFY(program.waitForStarted());
        QVERIFY2(QTest::qWaitFor([&] { return readFile(addressFile()).contains(before.toUtf8())
                                            && readFile(browsingFile()).contains(before.toUtf8()); },
                                 kStoreWaitMs),
                 "the program did not keep the page it showed");
        program.end();
    }
    const QString folder = QFileInfo(addressFile()).absolutePath();
    const QString pagesFolder = QFileInfo(browsingFile()).absolutePath();
    QVERIFY(cutFile(addressFile(), kCutTo));
    QVERIFY(cutFile(browsingFile(), kCutTo));
    const QByteArray cutAddresses = readFile(addressFile());
    const QByteArray cutPages = readFile(browsingFile());

    const QString after = m_server.url(QStringLiteral("/after.html")).toString();
    {
        Run run;
        QVERIFY(run.started);
        const QStringList asideAddresses = QDir(folder).entryList({QStringLiteral("root.config-damaged-*.xml")}, QDir::Files);
        const QStringList asidePages = QDir(pagesFolder).entryList({QStringLiteral("UrlHistory-damaged-*.json")}, QDir::Files);
        QCOMPARE(asideAddresses.size(), 1);
        QCOMPARE(asidePages.size(), 1);
        QCOMPARE(readFile(folder + u'/' + asideAddresses.first()), cutAddresses);
        QCOMPARE(readFile(pagesFolder + u'/' + asidePages.first()), cutPages);
        // Told once, in one box, where each file is now.
        QCOMPARE(run.historyNotices().size(), 1);
        const QString told = run.historyNotices().first();
        QVERIFY2(told.contains(folder + u'/' + asideAddresses.first())
                     && told.contains(pagesFolder + u'/' + asidePages.first()),
                 qPrintable(told));
        // New files in their places.
        QVERIFY(readFile(addressFile()).contains("</lastvisited>"));
        QVERIFY(readFile(browsingFile()).startsWith("{"));

        QVERIFY(run.visit(after));
        QVERIFY(QTest::qWaitFor([&] { return readFile(addressFile()).contains(after.toUtf8())
                                          && readFile(browsingFile()).contains(after.toUtf8()); },
                                kStoreWaitMs));
        QVERIFY(run.close());
        QCOMPARE(run.historyNotices().size(), 1);
    }

    // The next start reads them and says nothing.
    Run again;
    QVERIFY(again.started);
    QVERIFY(again.historyNotices().isEmpty());
    QVERIFY(GetAddressCombo()->Sites().Find(after) >= 0);
    orv::webcontrol::UrlHistory pages(browsingFile());
    QVERIFY(!pages.takeSetAside());
    QCOMPARE(pages.entries().value(0).url, after);
    QVERIFY(again.close());
}

void TestHistoryFiles::deletedAddressesStayDeleted_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("closed") << false;
    QTest::newRow("killed") << true;
}

// An address typed and visited, then Tools > Options > General > Browser History: each entry
// selected and deleted, OK. After a close, or a kill once the change is on disk, the next start
// lists none of them.
void TestHistoryFiles::deletedAddressesStayDeleted()
{
    QFETCH(bool, killed);
    const QString address = m_server.url(QStringLiteral("/deleted.html")).toString();
    {
        Run run;
        QVERIFY(run.started);
        QVERIFY(run.visit(address));
        QVERIFY(QTest::qWaitFor([&] { return readFile(addressFile()).contains(address.toUtf8()); }, kStoreWaitMs));

        QStringList shown;
        run.inOptions = [&](CPageGeneral& general) {
            QComboBox* list = general.HistoryList();
            auto* remove = qobject_cast<QAbstractButton*>(GetDlgItem(&general, CPageGeneral::kDeleteId));
            if (!list || !remove)
                return;
            shown = listed(list);
            while (list->count() > 0) {
                list->setCurrentIndex(0);
                remove->click();
            }
        };
        QVERIFY(run.openOptions());
        QVERIFY2(shown.contains(address), qPrintable(shown.join(u' ')));
        QCOMPARE(GetAddressCombo()->Sites().GetCount(), 0);
        if (killed) {
            // A kill leaves what is on disk: the deletion must be there before it.
            QVERIFY2(QTest::qWaitFor([&] { return !readFile(addressFile()).contains(address.toUtf8()); }, kStoreWaitMs),
                     "the deletion was not kept while the program ran");
            run.end();
        } else {
            QVERIFY(run.close());
        }
    }
    QVERIFY(!readFile(addressFile()).contains(address.toUtf8()));

    Run next;
    QVERIFY(next.started);
    QCOMPARE(GetAddressCombo()->Sites().Find(address), -1);
    QStringList shown;
    next.inOptions = [&](CPageGeneral& general) { shown = listed(general.HistoryList()); };
    QVERIFY(next.openOptions());
    QVERIFY2(!shown.contains(address), qPrintable(shown.join(u' ')));
    QVERIFY(next.close());
}

// A page visited is in the History pane; Tools > Options > General > Browser History > Delete
// All, Yes to the question that says the history was deleted: the pane is empty at once and its
// file holds none of it. A page visited after that is kept, and after a restart it is the only
// one the file and the pane hold.
void TestHistoryFiles::deleteAllEmptiesTheVisitedPages()
{
    const QString before = m_server.url(QStringLiteral("/visited-before.html")).toString();
    const QString after = m_server.url(QStringLiteral("/visited-after.html")).toString();
    {
        Run run;
        QVERIFY(run.started);
        QVERIFY(run.visit(before));
        QVERIFY(QTest::qWaitFor([&] { return readFile(browsingFile()).contains(before.toUtf8()); }, kStoreWaitMs));
        CHisTreeCtrl* pane = run.historyPane();
        QVERIFY(pane);
        QVERIFY2(paneRows(pane).contains(QStringLiteral("Page /visited-before.html")), qPrintable(paneRows(pane).join(u'|')));

        QStringList asked;
        run.boxes->setAnswerFunction([&](const MessageBoxRequest& box) {
            asked << box.text;
            return box.text.contains(QLatin1String("browser history has been deleted")) ? int(IDYES) : int(IDOK);
        });
        run.inOptions = [](CPageGeneral& general) {
            if (auto* all = qobject_cast<QAbstractButton*>(GetDlgItem(&general, CPageGeneral::kDeleteAllId)))
                all->click();
        };
        QVERIFY(run.openOptions());
        QVERIFY2(!asked.isEmpty(), "Delete All asked nothing");
        QCOMPARE(paneRows(pane), QStringList());
        QVERIFY(!readFile(browsingFile()).contains(before.toUtf8()));

        QVERIFY(run.visit(after));
        QVERIFY(QTest::qWaitFor([&] { return readFile(browsingFile()).contains(after.toUtf8()); }, kStoreWaitMs));
        QVERIFY(run.close());
    }
    // What a new start reads.
    orv::webcontrol::UrlHistory stored(browsingFile());
    QStringList urls;
    for (const orv::webcontrol::UrlHistoryEntry& entry : stored.entries())
        urls << entry.url;
    QCOMPARE(urls, QStringList{after});

    Run next;
    QVERIFY(next.started);
    CHisTreeCtrl* pane = next.historyPane();
    QVERIFY(pane);
    QCOMPARE(paneRows(pane), QStringList{QStringLiteral("Page /visited-after.html")});
    QVERIFY(next.close());
}

// Delete All empties both address boxes, the browser's and Video View's, and asks its question
// about the system browser's history once; the answer holds for both: Yes blanks the typed
// addresses and empties the visited pages of the History pane, No leaves them.
void TestHistoryFiles::deleteAllAsksOnceForBothBoxes_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes") << int(IDYES);
    QTest::newRow("No") << int(IDNO);
}

void TestHistoryFiles::deleteAllAsksOnceForBothBoxes()
{
    QFETCH(int, answer);
    const QString address = m_server.url(QStringLiteral("/in-both-boxes-%1.html").arg(answer)).toString();
    typeIntoSystemBrowser({QStringLiteral("http://typed.example/"), QStringLiteral("http://typed.example/two")});
    Run run;
    QVERIFY(run.started);
    QVERIFY(run.visit(address));
    CComboBoxURL* boxes[] = {GetAddressCombo(), GetVideoAddressCombo()};
    for (CComboBoxURL* box : boxes) {
        QVERIFY(box);
        QVERIFY(box->Sites().Find(address) >= 0);
    }
    const auto visited = [&address] {
        for (const orv::webcontrol::UrlHistoryEntry& entry : orv::webcontrol::UrlHistory::shared().entries()) {
            if (entry.url == address)
                return true;
        }
        return false;
    };
    QVERIFY(visited());
    CHisTreeCtrl* pane = run.historyPane();
    QVERIFY(pane);
    const QStringList typedBefore = typedUrls();
    QVERIFY(!typedBefore.join(QString()).isEmpty());

    int questions = 0;
    run.boxes->setAnswerFunction([&](const MessageBoxRequest& box) {
        if (!box.text.contains(QLatin1String("browser history has been deleted")))
            return int(IDOK);
        ++questions;
        return answer;
    });
    run.inOptions = [](CPageGeneral& general) {
        if (auto* all = qobject_cast<QAbstractButton*>(GetDlgItem(&general, CPageGeneral::kDeleteAllId)))
            all->click();
    };
    QVERIFY(run.openOptions());
    QCOMPARE(questions, 1);
    for (CComboBoxURL* box : boxes) {
        QCOMPARE(box->Sites().GetCount(), 0);
        QCOMPARE(box->Sites().Find(address), -1);
    }
    if (answer == IDYES) {
        QVERIFY(!visited());
        QCOMPARE(paneRows(pane), QStringList());
        QVERIFY(typedUrls().join(QString()).isEmpty());
    } else {
        QVERIFY(visited());
        QCOMPARE(typedUrls(), typedBefore);
    }
    QVERIFY(run.close());
}

// An address history file that cannot be read, in a folder where it cannot be set aside either:
// both address boxes read it, and the start tells of it in one paragraph, once.
void TestHistoryFiles::addressNoticeIsToldOnce()
{
    const QString folder = QFileInfo(addressFile()).absolutePath();
    QVERIFY(QDir().mkpath(folder));
    {
        QFile damaged(addressFile());
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        QVERIFY(damaged.write("<?xml version=\"1.0\" ?>\n<lastvi") > 0);
    }
    const auto unlock = qScopeGuard([folder] { unlockFolder(folder); });
    if (!lockFolder(folder))
        QSKIP("The folder cannot be made immutable here (root on a file system with the attribute).");

    Run run;
    QVERIFY(run.started);
    QCOMPARE(run.historyNotices().size(), 1);
    const QString told = run.historyNotices().first();
    QCOMPARE(told.count(QStringLiteral("The address history ")), 1);
    QVERIFY2(told.contains(addressFile()) && told.contains(QLatin1String("could not be set aside")), qPrintable(told));
    QVERIFY(run.close());
    unlockFolder(folder);
    QVERIFY(readFile(addressFile()).endsWith("<lastvi"));
}

ORV_TEST_MAIN(TestHistoryFiles)
#include "tst_historyfiles_web.moc"
