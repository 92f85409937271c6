#include "safety/PhishingCache.h"
#include "safety/PhishingLookup.h"
#include "safety/PhishingSettingsPage.h"
#include "safety/SafetyDialogs.h"
#include "safety/SafetyFilterCommands.h"
#include "settings/FrameSettings.h"
#include "settings/ServiceAddresses.h"

#include "platform/framework/MessageBox.h"

#include "HttpServer.h"
#include "TestEnvironment.h"
#include "TlsIdentity.h"

#include "platform/inet/InetTransfer.h"

#include <QApplication>
#include <QAbstractSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The frame's side, recorded.
class RecordingHost : public CSafetyFilterHost
{
public:
    QObject tab;
    bool hasTab = true;
    QString address;
    QStringList calls;

    QObject* ActiveSafetyTab(QString* url) override
    {
        *url = address;
        return hasTab ? &tab : nullptr;
    }
    void ShowReportedLabel(QObject* t) override { calls << (t == &tab ? "label" : "label of another tab"); }
    void LeaveReportedSite(QObject* t, const QString& url) override
    {
        calls << (t == &tab ? "leave " + url : "leave another tab");
    }
    void OpenInNewTab(const QString& url) override { calls << "open " + url; }
    void ShowOptionsDialog(int page) override { calls << "options " + QString::number(page); }
    void SafetyFilterSwitched() override { calls << "switched"; }
    QWidget* SafetyDialogParent() override { return nullptr; }
};

// Verdicts given by the test: the cache's at once, the online one when the test says so.
class FakeVerdicts : public CPhishingVerdictSource
{
public:
    int cache = 0;
    int onlineNow = 0; // not 0: the online check answers at once (busy, not checked)
    QStringList asked;
    std::function<void(int)> pending;

    int LookupCache(const QString& url) override
    {
        asked << "cache " + url;
        return cache;
    }
    int StartOnline(const QString& url, QObject*, std::function<void(int)> done) override
    {
        asked << "online " + url;
        if (onlineNow)
            return onlineNow;
        pending = std::move(done);
        return 0;
    }
};

QList<UINT> templatesOf(const CDialogResponder& responder)
{
    return responder.templates();
}

} // namespace

class TestSafetyFilter : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        g_Settings.m_bShowWelcome = 1;
        g_Settings.m_bEnableSafetyFilter = 0;
    }

    void checkThisWebsite_data()
    {
        QTest::addColumn<bool>("hasTab");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("showWelcome");
        QTest::addColumn<int>("noticeAnswer");
        QTest::addColumn<bool>("dontShowChecked");
        QTest::addColumn<int>("cacheVerdict");
        QTest::addColumn<int>("choice"); // the warning's: 0 close, 1 continue
        QTest::addColumn<QList<UINT>>("dialogs");
        QTest::addColumn<QStringList>("hostCalls");
        QTest::addColumn<int>("showWelcomeAfter");
        QTest::addColumn<bool>("checked");

        const QString site = QStringLiteral("http://site.example/");
        QTest::newRow("no tab") << false << site << 1 << int(IDOK) << true << 1 << 0 << QList<UINT>() << QStringList()
                                << 1 << false;
        QTest::newRow("empty address") << true << "" << 1 << int(IDOK) << true << 1 << 0 << QList<UINT>()
                                       << QStringList() << 1 << false;
        QTest::newRow("about:blank") << true << "about:blank" << 1 << int(IDOK) << true << 1 << 0 << QList<UINT>()
                                     << QStringList() << 1 << false;
        QTest::newRow("http://localhost") << true << "http://localhost" << 1 << int(IDOK) << true << 1 << 0
                                          << QList<UINT>() << QStringList() << 1 << false;
        QTest::newRow("notice cancelled") << true << site << 1 << int(IDCANCEL) << true << 1 << 0
                                          << QList<UINT>{50261} << QStringList() << 1 << false;
        QTest::newRow("notice ok, box left checked") << true << site << 1 << int(IDOK) << true << 1 << 0
                                                     << QList<UINT>{50261, 50265} << QStringList() << 0 << true;
        QTest::newRow("notice ok, box unchecked") << true << site << 1 << int(IDOK) << false << 1 << 0
                                                  << QList<UINT>{50261, 50265} << QStringList() << 1 << true;
        QTest::newRow("notice off") << true << site << 0 << int(IDCANCEL) << false << 3 << 0 << QList<UINT>{50264}
                                    << QStringList() << 0 << true;
        QTest::newRow("reported, close") << true << site << 0 << int(IDOK) << true << 2 << 0 << QList<UINT>{50266}
                                         << QStringList{"label", "leave " + site} << 0 << true;
        QTest::newRow("reported, continue") << true << site << 0 << int(IDOK) << true << 2 << 1
                                            << QList<UINT>{50266} << QStringList{"label"} << 0 << true;
    }
    void checkThisWebsite()
    {
        QFETCH(bool, hasTab);
        QFETCH(QString, address);
        QFETCH(int, showWelcome);
        QFETCH(int, noticeAnswer);
        QFETCH(bool, dontShowChecked);
        QFETCH(int, cacheVerdict);
        QFETCH(int, choice);
        QFETCH(QList<UINT>, dialogs);
        QFETCH(QStringList, hostCalls);
        QFETCH(int, showWelcomeAfter);
        QFETCH(bool, checked);

        g_Settings.m_bShowWelcome = showWelcome;
        RecordingHost host;
        host.hasTab = hasTab;
        host.address = address;
        FakeVerdicts verdicts;
        verdicts.cache = cacheVerdict;
        CSafetyFilterCommands commands(&host);
        commands.SetVerdictSource(&verdicts);

        CDialogResponder responder;
        QString shownAddress;
        bool addressReadOnly = false;
        responder.setAnswerFunction([&](CDialog& dialog) -> int {
            switch (dialog.GetTemplateId()) {
            case CPT_SafetyBeforeDlg::IDD:
                if (dialog.IsDlgButtonChecked(CPT_SafetyBeforeDlg::IDC_DONT_SHOW) != BST_CHECKED)
                    return -1; // the box must start checked
                dialog.CheckDlgButton(CPT_SafetyBeforeDlg::IDC_DONT_SHOW, dontShowChecked ? BST_CHECKED : BST_UNCHECKED);
                return noticeAnswer;
            case CPT_PhishingFound::IDD: {
                auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(CPT_PhishingFound::IDC_ADDRESS));
                shownAddress = edit ? edit->text() : QString();
                addressReadOnly = edit && edit->isReadOnly();
                if (choice == 1)
                    qobject_cast<QRadioButton*>(dialog.GetDlgItem(CPT_PhishingFound::IDC_CONTINUE))->click();
                return IDOK;
            }
            default:
                return IDOK;
            }
        });

        commands.OnCheckThisWebsite();
        QCOMPARE(templatesOf(responder), dialogs);
        QCOMPARE(host.calls, hostCalls);
        QCOMPARE(g_Settings.m_bShowWelcome, showWelcomeAfter);
        QCOMPARE(!verdicts.asked.isEmpty(), checked);
        QCOMPARE(commands.Progress() != nullptr, checked);
        if (cacheVerdict == 2 && checked) {
            QCOMPARE(shownAddress, address);
            QVERIFY(addressReadOnly);
        }
    }

    // The cache has no verdict: the check goes on without waiting, and acts when the online
    // answer arrives.
    void onlineVerdictIsActedOnWhenItArrives_data()
    {
        QTest::addColumn<int>("onlineNow");
        QTest::addColumn<int>("later");
        QTest::addColumn<QList<UINT>>("dialogsAtOnce");
        QTest::addColumn<QList<UINT>>("dialogsAfter");
        QTest::newRow("answer arrives") << 0 << 2 << QList<UINT>() << QList<UINT>{50266};
        QTest::newRow("lookup busy") << 1 << 0 << QList<UINT>{50265} << QList<UINT>{50265};
    }
    void onlineVerdictIsActedOnWhenItArrives()
    {
        QFETCH(int, onlineNow);
        QFETCH(int, later);
        QFETCH(QList<UINT>, dialogsAtOnce);
        QFETCH(QList<UINT>, dialogsAfter);
        g_Settings.m_bShowWelcome = 0;
        RecordingHost host;
        host.address = QStringLiteral("https://new.example/");
        FakeVerdicts verdicts;
        verdicts.onlineNow = onlineNow;
        CSafetyFilterCommands commands(&host);
        commands.SetVerdictSource(&verdicts);
        CDialogResponder responder;
        responder.setAnswerFunction([](CDialog&) { return IDOK; });

        commands.OnCheckThisWebsite();
        QCOMPARE(verdicts.asked, (QStringList{"cache https://new.example/", "online https://new.example/"}));
        QCOMPARE(templatesOf(responder), dialogsAtOnce);
        if (later) {
            QVERIFY(verdicts.pending);
            verdicts.pending(later);
        }
        QCOMPARE(templatesOf(responder), dialogsAfter);
        const QStringList expected = later == 2 ? QStringList{"label", "leave https://new.example/"} : QStringList();
        QCOMPARE(host.calls, expected);
    }

    void progressClosesItselfAfterTwentyTicks()
    {
        CPT_PhishingProgress progress;
        QSignalSpy finished(&progress, &QDialog::finished);
        progress.Create(nullptr);
        progress.ShowWindow(SW_SHOW);
        auto* bar = qobject_cast<QProgressBar*>(progress.GetDlgItem(IDC_SAFETY_PROGRESS));
        QVERIFY(bar);
        QCOMPARE(bar->maximum(), 19);
        QCOMPARE(bar->value(), 0);
        QVERIFY(finished.wait(orvtest::kSlowWorkMs));
        QCOMPARE(finished.first().first().toInt(), int(IDOK));
        QCOMPARE(progress.m_nTicks, 20);
        QCOMPARE(bar->value(), 19);
        QVERIFY(!progress.isVisible());
    }

    void onOff_data()
    {
        QTest::addColumn<int>("filterOn");
        QTest::addColumn<int>("clicked"); // 0: no click
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("proposedButton");
        QTest::addColumn<int>("filterAfter");
        QTest::addColumn<QString>("caption");
        const int on = CSafetyFilterSettings::IDC_TURN_ON, off = CSafetyFilterSettings::IDC_TURN_OFF;
        QTest::newRow("on, OK turns it off") << 1 << 0 << int(IDOK) << off << 0 << "Turn On Safety Filter...";
        QTest::newRow("off, OK turns it on") << 0 << 0 << int(IDOK) << on << 1 << "Turn Off Safety Filter...";
        QTest::newRow("on, user keeps it on") << 1 << on << int(IDOK) << off << 1 << "Turn Off Safety Filter...";
        QTest::newRow("on, closed without OK") << 1 << 0 << int(IDCANCEL) << off << 1 << "Turn Off Safety Filter...";
    }
    void onOff()
    {
        QFETCH(int, filterOn);
        QFETCH(int, clicked);
        QFETCH(int, answer);
        QFETCH(int, proposedButton);
        QFETCH(int, filterAfter);
        QFETCH(QString, caption);
        g_Settings.m_bEnableSafetyFilter = filterOn;
        RecordingHost host;
        CSafetyFilterCommands commands(&host);
        CDialogResponder responder;
        int proposed = 0;
        bool cancelHidden = false;
        int sentenceGap = -1;
        bool onlineWhole = false;
        responder.setAnswerFunction([&](CDialog& dialog) {
            for (int id : {CSafetyFilterSettings::IDC_TURN_ON, CSafetyFilterSettings::IDC_TURN_OFF}) {
                if (dialog.IsDlgButtonChecked(id) == BST_CHECKED)
                    proposed = proposed ? -1 : id;
            }
            cancelHidden = dialog.GetDlgItem(IDCANCEL) && !dialog.GetDlgItem(IDCANCEL)->isVisible();
            // "Read the Orvella Privacy Statement online." reads as one line, a space apart.
            const auto* link = qobject_cast<const QLabel*>(dialog.GetDlgItem(IDC_SAFETY_PRIVACY_LINK));
            const auto* online = dialog.findChild<QLabel*>(QStringLiteral("online"));
            if (link && online) {
                const int textEnd = link->x() + link->sizeHint().width();
                sentenceGap = online->x() - textEnd;
                onlineWhole = online->width() >= online->sizeHint().width();
            }
            if (clicked)
                qobject_cast<QRadioButton*>(dialog.GetDlgItem(clicked))->click();
            return answer;
        });
        commands.OnSafetyFilterOnOff();
        QCOMPARE(templatesOf(responder), QList<UINT>{50257});
        QCOMPARE(proposed, proposedButton);
        QVERIFY(cancelHidden);
        QVERIFY2(sentenceGap >= 0 && sentenceGap <= 8, qPrintable(QString::number(sentenceGap)));
        QVERIFY(onlineWhole);
        QCOMPARE(g_Settings.m_bEnableSafetyFilter, filterAfter);
        QCOMPARE(host.calls, answer == IDOK ? QStringList{"switched"} : QStringList());
        QCOMPARE(CSafetyFilterCommands::OnOffCaption(), caption);
    }

    void reportAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("tail");
        QTest::newRow("plain") << "http://bad.example/login" << "bad.example%2Flogin";
        QTest::newRow("https") << "https://bad.example/" << "bad.example%2F";
        QTest::newRow("http inside the query too") << "http://bad.example/r?to=http://x.example/"
                                                   << "bad.example%2Fr%3Fto%3Dx.example%2F";
        QTest::newRow("query separators stay inside the value") << "http://bad.example/?a=1&b=2#top"
                                                                << "bad.example%2F%3Fa%3D1%26b%3D2%23top";
        QTest::newRow("spaces and non-ASCII") << "http://b\u00E4d.example/a b" << "b%C3%A4d.example%2Fa%20b";
    }
    void reportAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, tail);
        const QString prefix = GetServiceAddress(ServiceAddress::PhishingReport);
        QVERIFY(prefix.startsWith(QLatin1String("https://")));
        QVERIFY(prefix.endsWith(QLatin1String("/feedback.aspx?result=none&URL=http%3a%2f%2f")));
        QCOMPARE(CSafetyFilterCommands::ReportAddressFor(address), prefix + tail);

        RecordingHost host;
        host.address = address;
        CSafetyFilterCommands commands(&host);
        commands.OnReportUnsafeWebsite();
        QCOMPARE(host.calls, QStringList{"open " + prefix + tail});
        host.calls.clear();
        host.hasTab = false;
        commands.OnReportUnsafeWebsite();
        QVERIFY(host.calls.isEmpty());
        commands.OnSafetyFilterSettings();
        QCOMPARE(host.calls, QStringList{"options 9"});
    }

    void warningDialog_data()
    {
        QTest::addColumn<int>("clicked");
        QTest::addColumn<bool>("close");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("choice");
        QTest::newRow("default is close") << 0 << false << int(IDOK) << 0;
        QTest::newRow("continue") << CPT_PhishingFound::IDC_CONTINUE << false << int(IDOK) << 1;
        QTest::newRow("continue then close page") << CPT_PhishingFound::IDC_CLOSE_PAGE << false << int(IDOK) << 0;
        QTest::newRow("window closed") << 0 << true << int(IDCANCEL) << 0;
    }
    void warningDialog()
    {
        QFETCH(int, clicked);
        QFETCH(bool, close);
        QFETCH(int, result);
        QFETCH(int, choice);
        CPT_PhishingFound warning;
        warning.m_strUrl = QStringLiteral("http://bad.example/");
        warning.m_nChoice = 1; // the dialog starts on "close" whatever the caller left
        CDialogResponder responder;
        bool startedOnClose = false;
        responder.setAnswerFunction([&](CDialog& dialog) {
            startedOnClose = dialog.IsDlgButtonChecked(CPT_PhishingFound::IDC_CLOSE_PAGE) == BST_CHECKED;
            if (clicked == CPT_PhishingFound::IDC_CLOSE_PAGE)
                qobject_cast<QRadioButton*>(dialog.GetDlgItem(CPT_PhishingFound::IDC_CONTINUE))->click();
            if (clicked)
                qobject_cast<QRadioButton*>(dialog.GetDlgItem(clicked))->click();
            if (close) {
                dialog.reject();
                return IDCANCEL;
            }
            return IDOK;
        });
        QCOMPARE(int(warning.DoModal()), result);
        QVERIFY(startedOnClose);
        QCOMPARE(int(warning.m_nChoice), choice);
    }

    void popupPlacesItselfUnderTheAnchor_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("stop using") << int(IDOK) << int(IDOK);
        QTest::newRow("not phishing") << CPT_FishingFoundPopup::IDC_NOT_PHISHING << int(IDCANCEL);
    }
    void popupPlacesItselfUnderTheAnchor()
    {
        QFETCH(int, button);
        QFETCH(int, result);
        CPT_FishingFoundPopup popup;
        popup.m_ptAnchor = QPoint(900, 120);
        CDialogResponder responder;
        QPoint position;
        int width = 0;
        bool onTop = false;
        responder.setAnswerFunction([&](CDialog& dialog) {
            position = dialog.pos();
            width = dialog.width();
            onTop = dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            qobject_cast<QPushButton*>(dialog.GetDlgItem(button))->click();
            return -1;
        });
        QCOMPARE(int(popup.DoModal()), result);
        QCOMPARE(position, QPoint(900 - width + 150, 125));
        QVERIFY(onTop);
    }

    void settingsPage()
    {
        FrameSettings settings;
        settings.m_bEnableSafetyFilter = 0;
        settings.m_bCheckWebSites = 1;
        settings.m_bCheckDocLoaded = 0;
        settings.m_bWarnUser = 7;
        settings.m_bEnableCaching = 0;
        settings.m_iUpdateDays = 5;
        settings.m_iMaxSize = 4000;
        settings.m_bShowWelcome = 1;
        settings.m_bPrefferedActions = 0;
        CPT_PhishingSettings page;
        page.LoadFrom(settings);
        page.Create(nullptr);
        page.show();

        auto enabled = [&](int id) { return page.GetDlgItem(id)->isEnabled(); };
        auto button = [&](int id) { return qobject_cast<QAbstractButton*>(page.GetDlgItem(id)); };
        QCOMPARE(page.IsDlgButtonChecked(CPT_PhishingSettings::IDC_CHECK_BEFORE), BST_CHECKED);
        QVERIFY(!enabled(CPT_PhishingSettings::IDC_CHECK_BEFORE));
        QVERIFY(!enabled(CPT_PhishingSettings::IDC_CHECK_FINAL));
        // The cache fields start enabled although caching is off.
        QVERIFY(enabled(CPT_PhishingSettings::IDC_UPDATE_DAYS));
        QVERIFY(enabled(CPT_PhishingSettings::IDC_MAX_SIZE));
        QCOMPARE(page.GetDlgItemText(CPT_PhishingSettings::IDC_UPDATE_DAYS), QStringLiteral("5"));
        QCOMPARE(page.GetDlgItemText(CPT_PhishingSettings::IDC_MAX_SIZE), QStringLiteral("4000"));
        QCOMPARE(page.IsDlgButtonChecked(CPT_PhishingSettings::IDC_WARN), BST_CHECKED); // any other action
        QVERIFY(page.GetDlgItem(CPT_PhishingSettings::IDC_DOWNLOAD)->isHidden());

        button(CPT_PhishingSettings::IDC_ENABLE)->click();
        QVERIFY(enabled(CPT_PhishingSettings::IDC_CHECK_BEFORE));
        QVERIFY(enabled(CPT_PhishingSettings::IDC_CHECK_FINAL));
        button(CPT_PhishingSettings::IDC_CACHING)->click();
        button(CPT_PhishingSettings::IDC_CACHING)->click();
        QVERIFY(!enabled(CPT_PhishingSettings::IDC_UPDATE_DAYS));
        QVERIFY(!enabled(CPT_PhishingSettings::IDC_MAX_SIZE));
        QVERIFY(!enabled(CPT_PhishingSettings::IDC_UPDATE_SPIN));
        QVERIFY(!enabled(CPT_PhishingSettings::IDC_SIZE_SPIN));
        button(CPT_PhishingSettings::IDC_CACHING)->click();
        button(CPT_PhishingSettings::IDC_DENY)->click();
        button(CPT_PhishingSettings::IDC_CHECK_FINAL)->click();
        button(CPT_PhishingSettings::IDC_WELCOME)->click();

        // An entry that is not an integer is refused and nothing is stored.
        page.SetDlgItemText(CPT_PhishingSettings::IDC_MAX_SIZE, QString());
        {
            CMessageBoxResponder boxes;
            QVERIFY(!page.OnApply());
            QCOMPARE(boxes.count(), 1);
        }
        FrameSettings unchanged;
        page.StoreTo(unchanged);
        QCOMPARE(unchanged.m_iMaxSize, 4000);
        QCOMPARE(unchanged.m_bEnableSafetyFilter, 0);

        // The up-down control steps the edit before it.
        auto* spin = qobject_cast<QAbstractSpinBox*>(page.GetDlgItem(CPT_PhishingSettings::IDC_UPDATE_SPIN));
        spin->stepUp();
        QCOMPARE(page.GetDlgItemText(CPT_PhishingSettings::IDC_UPDATE_DAYS), QStringLiteral("6"));
        page.SetDlgItemText(CPT_PhishingSettings::IDC_MAX_SIZE, QStringLiteral("250"));
        QVERIFY(page.OnApply());
        FrameSettings stored;
        page.StoreTo(stored);
        QCOMPARE(stored.m_bEnableSafetyFilter, 1);
        QCOMPARE(stored.m_bCheckWebSites, 1);
        QCOMPARE(stored.m_bCheckDocLoaded, 1);
        QCOMPARE(stored.m_bWarnUser, 7);
        QCOMPARE(stored.m_bEnableCaching, 1);
        QCOMPARE(stored.m_iUpdateDays, 6);
        QCOMPARE(stored.m_iMaxSize, 250);
        QCOMPARE(stored.m_bShowWelcome, 0);
        QCOMPARE(stored.m_bPrefferedActions, 2);
    }

    void listDownload_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("a list") << "/list.xml" << true;
        QTest::newRow("not a list") << "/page.html" << false;
        QTest::newRow("missing") << "/missing.xml" << false;
        QTest::newRow("plain http") << "http" << false;
    }
    void listDownload()
    {
        QFETCH(QString, path);
        QFETCH(bool, replaced);
        QTemporaryDir certificates;
        const orvtest::TlsIdentity identity = orvtest::makeSelfSignedIdentity(certificates.path());
        QVERIFY2(identity.ok(), qPrintable(identity.error));
        orvtest::HttpServer https(identity.certificateFile, identity.keyFile);
        orvtest::HttpServer plain;
        const QByteArray list = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n\t<phishingcache>\r\n"
                                "\t\t<http://x/>\r\n\t\t\t<date>2026-01-01</date>\r\n\t\t\t<verified>2</verified>\r\n"
                                "\t\t</http://x/>\r\n\t</phishingcache>\r\n";
        https.addPage("/list.xml", list, "text/xml");
        https.addPage("/page.html", "<html>not it</html>");
        plain.addPage("/list.xml", list, "text/xml");
        SetPhishingLookupCaFileForTests(identity.certificateFile);

        const QString target = PhishingCachePath();
        QVERIFY(SavePhishingCache(QStringLiteral("\t<phishingcache>\n\t</phishingcache>\n")));
        const QByteArray before = [&] {
            QFile f(target);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        const QString address = path == QLatin1String("http") ? plain.url("/list.xml").toString() : https.url(path).toString();
        const QString error = DownloadPhishingList(address, target);
        SetPhishingLookupCaFileForTests(QString());
        QCOMPARE(error.isEmpty(), replaced);
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), replaced ? list : before);
        QCOMPARE(plain.requestCount(), 0);
    }
};

ORV_TEST_MAIN(TestSafetyFilter)
#include "tst_safetyfilter.moc"
