/*
 * Tests the document, frame and view framework through the fixture's Program, which joins an app,
 * a main MDI frame and a document template, and through its Doc, Child and View classes. The tests
 * cover making and activating tabs, closing them, opening files and keeping the recent file list,
 * window timers, dropped files, command line parsing and shell commands, the nested message pump,
 * the registry-backed profile store, and the app's Execute loop. Doc::alive counts live documents,
 * so tests can check that each close path destroys what it made. Tests that close a tab flush
 * pending deferred deletions before the next step.
 */
#include "TestEnvironment.h"

#include "FrameworkFixture.h"

#include "platform/framework/CommandIds.h"
#include "platform/framework/MessagePump.h"
#include "platform/framework/RecentFileList.h"
#include "platform/framework/StringTable.h"
#include "platform/registry/Registry.h"

#include <QMimeData>
#include <QtTest>

using namespace fixture;

class TestDocuments : public QObject
{
    Q_OBJECT

private slots:
    // newTab makes the document, its child frame and one view together; the view gets exactly one
    // initial update, and the child becomes active and hears one activation.
    void templateMakesDocumentFrameAndViewTogether()
    {
        Program program;
        QCOMPARE(Doc::alive, 0);
        Doc* doc = program.newTab();
        QVERIFY(doc);
        QCOMPARE(Doc::alive, 1);
        QCOMPARE(doc->GetDocTemplate(), program.docTemplate);
        QCOMPARE(doc->GetViews().size(), 1);
        auto* view = static_cast<View*>(doc->GetFirstView());
        QCOMPARE(view->GetDocument(), doc);
        QCOMPARE(view->initialUpdates, 1);
        auto* child = dynamic_cast<Child*>(view->GetParentFrame());
        QVERIFY(child);
        QCOMPARE(child->GetActiveView(), view);
        QCOMPARE(child->GetActiveDocument(), doc);
        QCOMPARE(child->GetMDIFrame(), program.frame);
        QCOMPARE(child->GetResourceID(), 2u);
        QCOMPARE(program.frame->MDIGetActive(), child);
        QCOMPARE(program.frame->MDIGetChildren(), QList<CMDIChildWnd*>{child});
        QCOMPARE(child->activations, QStringList{QStringLiteral("activate")});
        // Without a name in the template string, the title falls back to Untitled plus a counter
        // starting at 1.
        QCOMPARE(doc->GetTitle(), QStringLiteral("Untitled1")); // no document name in string 2
        QVERIFY(doc->GetPathName().isEmpty());
    }

    void newTabsActivateAndClosingOneActivatesThePrevious()
    {
        Program program;
        Doc* first = program.newTab();
        Doc* second = program.newTab();
        auto* firstChild = static_cast<Child*>(first->GetFirstView()->GetParentFrame());
        auto* secondChild = static_cast<Child*>(second->GetFirstView()->GetParentFrame());
        QCOMPARE(program.frame->MDIGetActive(), secondChild);
        // The first child heard its own activation, then a deactivation when the second tab took
        // over.
        QCOMPARE(firstChild->activations, (QStringList{QStringLiteral("activate"), QStringLiteral("deactivate")}));
        QCOMPARE(Doc::alive, 2);

        // Closing the tab's frame closes its document and the frame, and activates the other.
        secondChild->SendMessage(WM_CLOSE);
        QCOMPARE(Doc::alive, 1);
        QCOMPARE(program.frame->MDIGetActive(), firstChild);
        QCOMPARE(program.frame->MDIGetChildren(), QList<CMDIChildWnd*>{firstChild});
        QCOMPARE(program.docTemplate->GetDocuments().size(), 1);
        // Runs the deferred deletions left by the close, so the closed child's objects are gone
        // before the next command.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // A command now reaches the remaining tab's view.
        log().clear();
        // The main frame routes the command to the active child's view, which logs it.
        program.frame->SendMessage(WM_COMMAND, kView);
        QCOMPARE(log(), QStringList{QStringLiteral("view:40001")});
    }

    void closeCommandClosesTheActiveTab()
    {
        Program program;
        Doc* first = program.newTab();
        Doc* second = program.newTab();
        auto* firstChild = static_cast<Child*>(first->GetFirstView()->GetParentFrame());
        QVERIFY(second);
        QCOMPARE(Doc::alive, 2);

        // The close command reaches the active tab's document through the main frame.
        program.frame->SendMessage(WM_COMMAND, ID_FILE_CLOSE);
        QCOMPARE(Doc::alive, 1);
        QCOMPARE(program.frame->MDIGetActive(), firstChild);
        // Only the first document stays in the template's list.
        QCOMPARE(program.docTemplate->GetDocuments(), QList<CDocument*>{first});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void backgroundTabDoesNotTakeActivation()
    {
        Program program;
        Doc* first = program.newTab();
        // Builds a tab by hand: with InitialUpdateFrame(FALSE) and SW_SHOWMINNOACTIVE it joins the
        // children without taking activation, and only the later SW_SHOW makes it active.
        CDocument* background = program.docTemplate->CreateNewDocument();
        CMDIChildWnd* frame = program.docTemplate->CreateNewFrame(background, nullptr);
        QVERIFY(frame);
        frame->InitialUpdateFrame(background, FALSE);
        frame->ActivateFrame(SW_SHOWMINNOACTIVE);
        QCOMPARE(program.frame->MDIGetActive(), first->GetFirstView()->GetParentFrame());
        QCOMPARE(program.frame->MDIGetChildren().size(), 2);
        frame->ActivateFrame(SW_SHOW);
        QCOMPARE(program.frame->MDIGetActive(), frame);
    }

    // A client that makes its first child the active one as the child is added (the tab
    // workspace of an empty window does), before the child has its view: a tab opened there
    // without activation is the active one all the same, and its view hears so once made.
    void childActivatedBeforeItsViewTellsTheView()
    {
        // Activates the first child inside addChild, before that child has a view, as the test's
        // opening comment describes.
        struct ActivatingClient : CStackedMDIClient
        {
            CMDIFrameWnd* frame = nullptr;
            void addChild(CMDIChildWnd* child) override
            {
                CStackedMDIClient::addChild(child);
                // Only when nothing is active, so a second child added later stays behind.
                if (!frame->MDIGetActive())
                    frame->MDIActivate(child);
            }
        };
        struct HearingView : View
        {
            void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override
            {
                heard << (bActivate ? QStringLiteral("active") : QStringLiteral("inactive"));
                View::OnActivateView(bActivate, pActivateView, pDeactiveView);
            }
            QStringList heard;
        };
        App app;
        auto* main = new MainFrame;
        auto client = std::make_unique<ActivatingClient>();
        client->frame = main;
        main->SetMDIClient(std::move(client));
        main->LoadFrame(2);
        app.m_pMainWnd = main;
        CMultiDocTemplate* docTemplate = CMultiDocTemplate::Make<Doc, Child, HearingView>(2);
        app.AddDocTemplate(docTemplate);

        CDocument* doc = docTemplate->CreateNewDocument();
        CMDIChildWnd* child = docTemplate->CreateNewFrame(doc, nullptr);
        QVERIFY(child);
        QCOMPARE(main->MDIGetActive(), child);
        // The child became active before its view existed, so InitialUpdateFrame must tell the new
        // view; it hears "active" exactly once.
        docTemplate->InitialUpdateFrame(child, doc, FALSE);
        auto* view = dynamic_cast<HearingView*>(child->GetActiveView());
        QVERIFY(view);
        QCOMPARE(view->heard, QStringList{QStringLiteral("active")});

        // A second tab opened behind it is not the active one.
        CDocument* second = docTemplate->CreateNewDocument();
        CMDIChildWnd* behind = docTemplate->CreateNewFrame(second, nullptr);
        QVERIFY(behind);
        docTemplate->InitialUpdateFrame(behind, second, FALSE);
        // A view whose tab never became active hears nothing, not even "inactive".
        QCOMPARE(dynamic_cast<HearingView*>(behind->GetActiveView())->heard, QStringList());
        QCOMPARE(main->MDIGetActive(), child);
        delete main;
    }

    void openingAFileUsesTheDocumentPathAndTheRecentList()
    {
        Program program;
        // A registry key is set before loading the standard settings, so the recent file list
        // exists with four slots.
        program.app.SetRegistryKey(QStringLiteral("Fennick\\Orvella\\3.2"));
        program.app.LoadStdProfileSettings(4);
        const QString path = orvtest::TestEnvironment::instance()->root() + QStringLiteral("/page.htm");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<p>x</p>");
        file.close();

        CDocument* doc = program.app.OpenDocumentFile(path);
        QVERIFY(doc);
        QCOMPARE(doc->GetPathName(), path);
        QCOMPARE(doc->GetTitle(), QStringLiteral("page.htm"));
        QCOMPARE(program.app.GetRecentFileList()->operator[](0), path);
        // Opening it again brings the same document forward.
        program.newTab();
        // Opening the same path returns the existing document and activates its frame instead of
        // making another one; the count stays 2, the file and the new tab.
        QCOMPARE(program.app.OpenDocumentFile(path), doc);
        QCOMPARE(program.frame->MDIGetActive(), doc->GetFirstView()->GetParentFrame());
        QCOMPARE(program.docTemplate->GetDocuments().size(), 2);

        // A document that refuses to open leaves no frame behind.
        QVERIFY(!program.app.OpenDocumentFile(path + QStringLiteral(".missing")));
        QCOMPARE(program.docTemplate->GetDocuments().size(), 2);
    }

    void windowTimersArriveAtOnTimerByIdUntilTheWindowGoes()
    {
        struct TimedView : View
        {
            void OnTimer(UINT_PTR id) override { ticks << id; }
            QList<UINT_PTR> ticks;
        };
        // The view has no parent frame; timer 102 fires every 10 ms, and QTRY_VERIFY waits for at
        // least two ticks.
        auto* view = new TimedView;
        view->SetTimer(102, 10);
        QTRY_VERIFY(view->ticks.size() >= 2);
        QVERIFY(!view->ticks.contains(UINT_PTR(111)));
        // Every tick carries id 102, the only timer set, so 111 never arrives.
        QVERIFY(view->ticks.count(UINT_PTR(102)) == view->ticks.size());
        delete view; // its timers end with it
        // Waits 30 ms, three timer periods, so a timer still bound to the deleted view would fire
        // within this test.
        QTest::qWait(30);
    }

    void nextAndPreviousTabWrapAround()
    {
        Program program;
        Doc* a = program.newTab();
        Doc* b = program.newTab();
        Doc* c = program.newTab();
        auto frameOf = [](Doc* doc) { return static_cast<CMDIChildWnd*>(doc->GetFirstView()->GetParentFrame()); };
        QCOMPARE(program.frame->MDIGetActive(), frameOf(c));
        // Trace over tabs a, b, c with c active: next wraps to a, previous from a wraps to c, and
        // previous from c gives b.
        program.frame->MDINext();
        QCOMPARE(program.frame->MDIGetActive(), frameOf(a));
        program.frame->MDIPrev();
        QCOMPARE(program.frame->MDIGetActive(), frameOf(c));
        program.frame->MDIPrev();
        QCOMPARE(program.frame->MDIGetActive(), frameOf(b));
    }

    void droppedFilesOpenAsDocuments()
    {
        Program program;
        // DragAcceptFiles turns on the widget's acceptDrops.
        program.frame->DragAcceptFiles();
        QVERIFY(program.frame->acceptDrops());
        const QString path = orvtest::TestEnvironment::instance()->root() + QStringLiteral("/dropped.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QMimeData data;
        // One local file and one web address are dropped; only the local file becomes a document,
        // so the count is 1.
        data.setUrls({QUrl::fromLocalFile(path), QUrl(QStringLiteral("http://example.org/"))});
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        program.frame->drop(&drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(program.docTemplate->GetDocuments().size(), 1);
        QCOMPARE(program.docTemplate->GetDocuments().first()->GetPathName(), path);
    }

    void openCommandOpensThePickedFile()
    {
        struct PickingApp : App
        {
            // Stands in for the file prompt: it records whether the prompt was for opening, and an
            // empty picked name acts as a cancelled prompt.
            BOOL DoPromptFileName(QString& fileName, BOOL bOpen) override
            {
                asked = bOpen;
                fileName = picked;
                return picked.isEmpty() ? FALSE : TRUE;
            }
            QString picked;
            BOOL asked = FALSE;
        };
        const QString path = orvtest::TestEnvironment::instance()->root() + QStringLiteral("/picked.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        {
            PickingApp app;
            auto* frame = new MainFrame;
            QVERIFY(frame->LoadFrame(2));
            app.m_pMainWnd = frame;
            auto* docTemplate = CMultiDocTemplate::Make<Doc, Child, View>(2);
            app.AddDocTemplate(docTemplate);
            // picked is still empty, so the prompt returns FALSE and no document is made.
            app.OnFileOpen(); // cancelled: nothing opens
            QVERIFY(app.asked);
            QCOMPARE(docTemplate->GetDocuments().size(), 0);
            app.picked = path;
            app.OnFileOpen();
            QCOMPARE(docTemplate->GetDocuments().size(), 1);
            QCOMPARE(docTemplate->GetDocuments().first()->GetPathName(), path);
            delete frame;
        }
        // Zero after the block shows the opened document did not outlive the frame and the app.
        QCOMPARE(Doc::alive, 0);
    }

    void closingTheMainFrameClosesEverythingAndQuits()
    {
        Program program;
        // Closing the main frame must end QApplication::exec with 0, and the test waits on that
        // loop.
        program.app.AttachToEventLoop();
        program.newTab();
        program.newTab();
        QCOMPARE(Doc::alive, 2);
        int destroyed = 0;
        // destroyed is captured by reference and lives on this stack frame for the whole exec
        // call.
        program.frame->MapMessage(WM_DESTROY, [&](WPARAM, LPARAM) { ++destroyed; return LRESULT(0); });
        // Queued with a zero timeout so the close happens inside the running event loop.
        QTimer::singleShot(0, program.frame, [&] { program.frame->close(); });
        QCOMPARE(QApplication::exec(), 0);
        QCOMPARE(destroyed, 1);
        QCOMPARE(Doc::alive, 0);
        // Once the main frame is destroyed, neither the app's pointer nor AfxGetMainWnd still
        // refers to it.
        QVERIFY(!program.app.m_pMainWnd);
        QVERIFY(!AfxGetMainWnd());
    }

    void frameCreationFailureIsReported()
    {
        App app;
        MainFrame frame;
        // failCreate makes LoadFrame report failure; a second frame loaded afterwards still
        // succeeds and reports its window class name and title.
        frame.failCreate = true;
        QVERIFY(!frame.LoadFrame(2));
        MainFrame good;
        QVERIFY(good.LoadFrame(2));
        QCOMPARE(good.GetWindowClassName(), QStringLiteral("TestMainWindow"));
        QCOMPARE(good.GetTitle(), QStringLiteral("Orvella"));
        // Without a main frame no tab can be made.
        auto* docTemplate = CMultiDocTemplate::Make<Doc, Child, View>(2);
        app.AddDocTemplate(docTemplate);
        // With no main window set on the app, a new document (empty path) cannot get a tab, and no
        // Doc survives the attempt.
        QVERIFY(!docTemplate->OpenDocumentFile(QString()));
        QCOMPARE(Doc::alive, 0);
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("fileName");
        // Rows trace the parser: no arguments gives FileNew; a plain argument, even a web address,
        // gives FileOpen; -p prints the next argument; an unknown switch is skipped; only the
        // first name counts; -Regserver gives AppRegister with no file name.
        QTest::newRow("nothing") << QStringList{} << int(CCommandLineInfo::FileNew) << QString();
        QTest::newRow("absolute path") << QStringList{QStringLiteral("/home/u/page.htm")}
                                       << int(CCommandLineInfo::FileOpen) << QStringLiteral("/home/u/page.htm");
        QTest::newRow("address") << QStringList{QStringLiteral("http://example.org/")}
                                 << int(CCommandLineInfo::FileOpen) << QStringLiteral("http://example.org/");
        QTest::newRow("print") << QStringList{QStringLiteral("-p"), QStringLiteral("a.htm")}
                               << int(CCommandLineInfo::FilePrint) << QStringLiteral("a.htm");
        QTest::newRow("unknown switch") << QStringList{QStringLiteral("-x"), QStringLiteral("a.htm")}
                                        << int(CCommandLineInfo::FileOpen) << QStringLiteral("a.htm");
        QTest::newRow("first argument wins") << QStringList{QStringLiteral("a"), QStringLiteral("b")}
                                             << int(CCommandLineInfo::FileOpen) << QStringLiteral("a");
        QTest::newRow("register") << QStringList{QStringLiteral("-Regserver")} << int(CCommandLineInfo::AppRegister)
                                  << QString();
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, command);
        QFETCH(QString, fileName);
        App app;
        CCommandLineInfo info;
        app.ParseCommandLine(info, arguments);
        QCOMPARE(int(info.m_nShellCommand), command);
        QCOMPARE(info.m_strFileName, fileName);
    }

    void shellCommands()
    {
        Program program;
        CCommandLineInfo newTab;
        // A default CCommandLineInfo means FileNew, as the "nothing" row shows, so one tab opens.
        QVERIFY(program.app.ProcessShellCommand(newTab));
        QCOMPARE(Doc::alive, 1);
        CCommandLineInfo nothing;
        nothing.m_nShellCommand = CCommandLineInfo::FileNothing;
        // FileNothing succeeds without making a document, while FilePrint with no file fails.
        QVERIFY(program.app.ProcessShellCommand(nothing));
        CCommandLineInfo print;
        print.m_nShellCommand = CCommandLineInfo::FilePrint;
        QVERIFY(!program.app.ProcessShellCommand(print));
        CCommandLineInfo missing;
        missing.m_nShellCommand = CCommandLineInfo::FileOpen;
        missing.m_strFileName = QStringLiteral("/no/such/file.htm");
        QVERIFY(!program.app.ProcessShellCommand(missing)); // the base document cannot open it
        QCOMPARE(Doc::alive, 1);
    }

    void pumpDispatchesWaitingMessagesButNotWhenNested()
    {
        // Records the wParam of each message it receives; for message WM_USER + 1 it checks the
        // pump state and pumps again from inside the handler.
        struct Pumper : QObject, CMessageReceiver
        {
            Pumper() : CMessageReceiver(this) {}
            LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override
            {
                order << int(wParam);
                if (message == WM_USER + 1) {
                    // Nested: returns at once, message 3 stays queued.
                    nestedWasBusy = IsPumpingMessages();
                    PumpPendingMessages();
                    seenInside = order;
                }
                return 0;
            }
            QList<int> order;
            QList<int> seenInside;
            bool nestedWasBusy = false;
        } pumper;
        // Both messages are queued before any pump runs: the outer pump delivers 1, whose nested
        // pump delivers nothing, and then delivers 2, giving order {1, 2} and seenInside {1}.
        PostMessage(&pumper, WM_USER + 1, 1);
        PostMessage(&pumper, WM_USER + 2, 2);
        QVERIFY(!IsPumpingMessages());
        PumpPendingMessages();
        // IsPumpingMessages is true only while a pump is running, as the nested check inside
        // message 1 showed.
        QVERIFY(!IsPumpingMessages());
        QVERIFY(pumper.nestedWasBusy);
        QCOMPARE(pumper.seenInside, QList<int>{1});
        QCOMPARE(pumper.order, (QList<int>{1, 2}));
    }

    void recentFileListKeepsFourMostRecentFirst()
    {
        App app;
        app.SetRegistryKey(QStringLiteral("Fennick\\Orvella\\3.2"));
        app.LoadStdProfileSettings(4);
        CRecentFileList* list = app.GetRecentFileList();
        QCOMPARE(list->GetSize(), 4);
        for (const char* name : {"/d/1.htm", "/d/2.htm", "/d/3.htm", "/d/4.htm", "/d/5.htm"})
            app.AddToRecentFileList(QString::fromLatin1(name));
        // Trace: adding 1 to 5 with four slots leaves 5, 4, 3, 2 and drops 1; adding 3 again moves
        // it to the front, giving 3, 5, 4, 2.
        app.AddToRecentFileList(QStringLiteral("/d/3.htm")); // moves up, nothing falls off
        QCOMPARE(list->names(), (QStringList{QStringLiteral("/d/3.htm"), QStringLiteral("/d/5.htm"),
                                             QStringLiteral("/d/4.htm"), QStringLiteral("/d/2.htm")}));
        // ExitInstance writes the list as File1 to File4; a fifth entry does not exist, so its
        // default comes back.
        QCOMPARE(app.ExitInstance(), 0);
        const QString section = QStringLiteral("Recent File List");
        QCOMPARE(app.GetProfileString(section, QStringLiteral("File1")), QStringLiteral("/d/3.htm"));
        QCOMPARE(app.GetProfileString(section, QStringLiteral("File4")), QStringLiteral("/d/2.htm"));
        QCOMPARE(app.GetProfileString(section, QStringLiteral("File5"), QStringLiteral("none")), QStringLiteral("none"));

        // Read back by the next run; a removed entry is removed from the store too.
        list->Remove(1);
        list->WriteList();
        // A fresh list over the same section and "File%d" format reads back what the store now
        // holds.
        CRecentFileList next(0, section, QStringLiteral("File%d"), 4);
        next.ReadList();
        QCOMPARE(next.names(), (QStringList{QStringLiteral("/d/3.htm"), QStringLiteral("/d/4.htm"),
                                            QStringLiteral("/d/2.htm"), QString()}));
        QCOMPARE(app.GetProfileString(section, QStringLiteral("File4"), QStringLiteral("gone")), QStringLiteral("gone"));
    }

    void unchangedRecentListWritesNothing()
    {
        App app;
        app.SetRegistryKey(QStringLiteral("Fennick\\Orvella\\Unchanged"));
        app.LoadStdProfileSettings(4);
        // The list was loaded but never changed, so ExitInstance writes nothing.
        app.ExitInstance();
        // Nothing was created: not even the section.
        QCOMPARE(app.GetProfileString(QStringLiteral("Recent File List"), QStringLiteral("File1"), QStringLiteral("-")),
                 QStringLiteral("-"));
        HKEY key = nullptr;
        // The profile store lives under HKEY_CURRENT_USER\Software joined with the registry key,
        // and that key was never created.
        QCOMPARE(RegOpenKeyEx(HKEY_CURRENT_USER, QStringLiteral("Software\\Fennick\\Orvella\\Unchanged"), 0,
                              KEY_READ, &key),
                 ERROR_FILE_NOT_FOUND);
    }

    void profileFunctionsForwardToTheRegistryStore()
    {
        App app;
        // Before SetRegistryKey, reads return the caller's default and writes fail.
        QCOMPARE(app.GetProfileInt(QStringLiteral("MainFrame"), QStringLiteral("x"), 5), 5u); // no key yet
        QVERIFY(!app.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("x"), 1));
        app.SetRegistryKey(QStringLiteral("Fennick\\Orvella\\Profile"));
        QVERIFY(app.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("Startup"), 3));
        QVERIFY(app.WriteProfileString(QStringLiteral("MainFrame"), QStringLiteral("Home"), QStringLiteral("about:blank")));
        QVERIFY(app.WriteProfileBinary(QStringLiteral("Bars"), QStringLiteral("CommandBarsv2"), QByteArray("\x01\x00\x02", 3)));
        // Section and entry names match without regard to case.
        QCOMPARE(app.GetProfileInt(QStringLiteral("mainframe"), QStringLiteral("startup"), 0), 3u);
        QCOMPARE(app.GetProfileString(QStringLiteral("MainFrame"), QStringLiteral("Home")), QStringLiteral("about:blank"));
        QByteArray data;
        QVERIFY(app.GetProfileBinary(QStringLiteral("Bars"), QStringLiteral("CommandBarsv2"), &data));
        QCOMPARE(data, QByteArray("\x01\x00\x02", 3));
        QByteArray untouched = "same";
        // A missing binary value returns false and leaves the output buffer as it was.
        QVERIFY(!app.GetProfileBinary(QStringLiteral("Bars"), QStringLiteral("Missing"), &untouched));
        QCOMPARE(untouched, QByteArray("same"));

        // Writing a null string deletes only that entry; Startup in the same section remains.
        QVERIFY(app.WriteProfileString(QStringLiteral("MainFrame"), QStringLiteral("Home"), QString()));
        QCOMPARE(app.GetProfileString(QStringLiteral("MainFrame"), QStringLiteral("Home"), QStringLiteral("-")),
                 QStringLiteral("-"));
        QCOMPARE(app.GetProfileInt(QStringLiteral("MainFrame"), QStringLiteral("Startup"), 0), 3u);
        // A null entry name deletes the whole section, so Startup falls back to 9, while the Bars
        // section is untouched.
        QVERIFY(app.WriteProfileString(QStringLiteral("MainFrame"), QString(), QString()));
        QCOMPARE(app.GetProfileInt(QStringLiteral("MainFrame"), QStringLiteral("Startup"), 9), 9u);
        QVERIFY(app.GetProfileBinary(QStringLiteral("Bars"), QStringLiteral("CommandBarsv2"), &data));
    }

    void executeRunsExitInstanceWhenStartUpFails()
    {
        // InitInstance returns FALSE after making a main frame, so Execute must skip the loop,
        // leave m_pMainWnd null by the time ExitInstance runs, and return ExitInstance's 3.
        struct FailingApp : App
        {
            BOOL InitInstance() override
            {
                auto* frame = new MainFrame;
                frame->LoadFrame(2);
                m_pMainWnd = frame;
                return FALSE;
            }
            int ExitInstance() override
            {
                exitRan = true;
                mainGone = m_pMainWnd == nullptr;
                return 3;
            }
            bool exitRan = false;
            bool mainGone = false;
        } app;
        QCOMPARE(app.Execute(), 3);
        QVERIFY(app.exitRan);
        QVERIFY(app.mainGone);
    }

    void executeRunsTheLoopUntilTheMainFrameIsGone()
    {
        struct RunningApp : App
        {
            BOOL InitInstance() override
            {
                auto* frame = new MainFrame;
                frame->LoadFrame(2);
                m_pMainWnd = frame;
                frame->show();
                // Timer 1 fires after 10 ms; its handler kills the timer so it fires once, then
                // posts WM_CLOSE to the main frame.
                frame->SetTimer(1, 10);
                frame->MapMessage(WM_TIMER, [frame](WPARAM, LPARAM) {
                    frame->KillTimer(1);
                    frame->PostMessage(WM_CLOSE);
                    return LRESULT(0);
                });
                return TRUE;
            }
            BOOL OnIdle(LONG count) override
            {
                ++idleCalls;
                return App::OnIdle(count);
            }
            int idleCalls = 0;
        } app;
        // Closing the main frame ends the loop and Execute returns 0; OnIdle ran while the loop
        // waited, and the main window pointer is cleared.
        QCOMPARE(app.Execute(), 0);
        QVERIFY(app.idleCalls > 0);
        QVERIFY(!app.m_pMainWnd);
    }
};

ORV_TEST_MAIN(TestDocuments)
#include "tst_documents.moc"
