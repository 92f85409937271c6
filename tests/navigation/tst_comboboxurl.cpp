#include "navigation/ComboBoxURL.h"

#include "TestEnvironment.h"
#include "platform/os/KnownFolders.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryValues.h"
#include "platform/toolkit/CommandBars.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QToolTip>
#include <QtTest>

namespace {

struct Notification
{
    int id;
    int code;
};

class TestHost : public CAddressBoxHost
{
public:
    bool hasTab = true;
    AddressBoxTab tab;
    QStringList newTabs;
    int refreshes = 0;
    int errorsCleared = 0;

    bool GetActiveTab(AddressBoxTab* out) const override
    {
        if (hasTab)
            *out = tab;
        return hasTab;
    }
    void ClearNavigationError() override { ++errorsCleared; }
    void OpenInNewTab(const QString& url) override { newTabs.append(url); }
    void RefreshFrame() override { ++refreshes; }
    void ShowSecurityInformation() override {}
    bool AskStopUsingPhishingSite(const QPoint&) override { return false; }
    void StopUsingPhishingSite() override {}
    void AddToFavorites() override { ++favoritesAdded; }
    int favoritesAdded = 0;
    void EditBookmark(const QString&, const QString&, const QString&, const QPoint&) override {}
    void RunCommand(int) override {}
};

// A frame with the navigation toolbar holding both boxes.
struct Frame
{
    QMainWindow window;
    orv::toolkit::CommandBars bars{&window};
    TestHost host;
    CComboBoxURL* box = nullptr;
    CComboBoxURLVideo* video = nullptr;
    QList<Notification> seen;

    Frame()
    {
        bars.setNotifyHandler([this](int id, int code, orv::toolkit::Control*) {
            seen.append({id, code});
            return true;
        });
        orv::toolkit::CommandBar* navigate = bars.addToolBar(QStringLiteral("Navigate"), 185);
        box = new CComboBoxURL();
        video = new CComboBoxURLVideo();
        navigate->insertControl(box);
        navigate->insertControl(video);
        box->SetHost(&host);
        video->SetHost(&host);
        window.resize(900, 200);
        window.show();
    }
};

QRect dropButtonRect(QComboBox* box)
{
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = true;
    return box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, box);
}

// The tooltip shown when the mouse rests at a point of the box, empty when none is: the help
// event goes to the widget under the point, as the application sends it. A tooltip hides with a
// delay, so a marker tip shown first tells whether the event showed one.
QString tooltipShownAt(QComboBox* combo, const QPoint& at)
{
    const QString marker = QStringLiteral("<no tooltip>");
    QWidget* target = combo->childAt(at);
    if (!target)
        target = combo;
    const QPoint local = target->mapFrom(combo, at);
    QToolTip::showText(target->mapToGlobal(local), marker, target);
    QHelpEvent help(QEvent::ToolTip, local, target->mapToGlobal(local));
    QApplication::sendEvent(target, &help);
    const QString shown = QToolTip::text();
    QToolTip::hideText();
    return shown == marker ? QString() : shown;
}

void fillSites(CComboBoxURL* box)
{
    box->AddHistoryUrl(QStringLiteral("http://cats.example/"), QStringLiteral("All About Cats"), {}, {});
    box->AddHistoryUrl(QStringLiteral("http://dogs.example/catalog"), QStringLiteral("Dogs"), {}, {});
    box->AddHistoryUrl(QStringLiteral("http://birds.example/"), QStringLiteral("Birds"), {}, {});
}

void writeUrlFile(const QString& path, const QString& url)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[InternetShortcut]\r\nURL=" + url.toUtf8() + "\r\n");
}

} // namespace

class TestComboBoxURL : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QFile::remove(CLastVisitedSites::DefaultFilePath());
        RegDeleteTree(HKEY_CURRENT_USER, QString::fromLatin1(kTypedUrlsKey));
    }

    void constructorSettings()
    {
        Frame frame;
        QCOMPARE(frame.box->id(), 32776);
        QCOMPARE(frame.video->id(), 57579);
        QCOMPARE(frame.box->editIconId(), 32777);
        QVERIFY(frame.box->isEditable());
        QCOMPARE(frame.box->dropDownItemCount(), 20);
    }

    void typingFiltersTheList()
    {
        Frame frame;
        QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
        fillSites(frame.box);
        QLineEdit* edit = frame.box->lineEdit();
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("CAT"));
        QCOMPARE(frame.box->editText(), QStringLiteral("CAT"));
        QCOMPARE(frame.box->TypedText(), QStringLiteral("CAT"));
        QCOMPARE(frame.box->count(), 2);
        QCOMPARE(frame.box->string(0), QStringLiteral("http://cats.example/"));
        QCOMPARE(frame.box->string(1), QStringLiteral("http://dogs.example/catalog"));
        QVERIFY(frame.box->isDroppedDown());
        QVERIFY(frame.host.errorsCleared > 0);
        QVERIFY(frame.box->itemData(0).value<VisitedSitePtr>());

        // Typing goes on into the field while the list is open.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("al"));
        QCOMPARE(frame.box->editText(), QStringLiteral("CATal"));
        QCOMPARE(frame.box->count(), 1);

        // Nothing matches: the list closes.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("zz"));
        QCOMPARE(frame.box->count(), 0);
        QVERIFY(!frame.box->isDroppedDown());
        QCOMPARE(frame.box->editText(), QStringLiteral("CATalzz"));
    }

    // Typing opens the filtered list with nothing highlighted: Enter, wherever the keyboard is
    // (the field or the open list), runs the text as typed, once, and is never swallowed.
    void enterWithTheListOpenRunsTheTypedText()
    {
        Frame frame;
        QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
        frame.box->AddHistoryUrl(QStringLiteral("http://127.0.0.1:8141/page2.html"), QStringLiteral("Page 2"), {}, {});
        frame.box->AddHistoryUrl(QStringLiteral("http://127.0.0.1:8141/page3.html"), QStringLiteral("Page 3"), {}, {});
        QLineEdit* edit = frame.box->lineEdit();
        edit->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("127.0.0.1:8141/pa"));
        QTRY_VERIFY(frame.box->isDroppedDown());
        QCOMPARE(frame.box->count(), 2);
        QVERIFY(!frame.box->comboBox()->view()->currentIndex().isValid());
        frame.seen.clear();
        QTest::keyClick(frame.box->comboBox()->view(), Qt::Key_Return);
        QCOMPARE(frame.seen.size(), 1);
        QCOMPARE(frame.seen[0].code, orv::toolkit::NotifyExecute);
        QCOMPARE(frame.box->editText(), QStringLiteral("127.0.0.1:8141/pa"));
        QVERIFY(!frame.box->isDroppedDown());

        // An entry the user moved to is what Enter runs.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("g"));
        QTRY_VERIFY(frame.box->isDroppedDown());
        frame.seen.clear();
        QTest::keyClick(frame.box->comboBox()->view(), Qt::Key_Down);
        QTest::keyClick(frame.box->comboBox()->view(), Qt::Key_Return);
        QCOMPARE(frame.seen.size(), 1);
        QCOMPARE(frame.seen[0].code, orv::toolkit::NotifyExecute);
        QVERIFY(frame.box->editText().endsWith(QStringLiteral(".html")));
    }

    void enterExecutes()
    {
        Frame frame;
        QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
        QLineEdit* edit = frame.box->lineEdit();
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("example.org"));
        frame.seen.clear();
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(frame.seen.size(), 1);
        QCOMPARE(frame.seen[0].id, 32776);
        QCOMPARE(frame.seen[0].code, orv::toolkit::NotifyExecute);
        QCOMPARE(frame.box->editText(), QStringLiteral("example.org"));
        QCOMPARE(frame.host.refreshes, 1);
        QVERIFY(frame.box->TypedText().isEmpty());
    }

    void ctrlEnterCompletesBareWord()
    {
        Frame frame;
        QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
        QLineEdit* edit = frame.box->lineEdit();
        edit->setFocus();
        frame.box->setEditText(QStringLiteral("example"));
        frame.seen.clear();
        QTest::keyClick(edit, Qt::Key_Control, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(frame.box->editText(), QStringLiteral("www.example.com"));
        QCOMPARE(frame.seen.size(), 1);
        QCOMPARE(frame.seen[0].code, orv::toolkit::NotifyExecute);
        QCOMPARE(frame.host.refreshes, 0);
    }

    void altEnterOpensNewTab()
    {
        Frame frame;
        QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
        QLineEdit* edit = frame.box->lineEdit();
        edit->setFocus();
        frame.box->setEditText(QStringLiteral("http://a.example/"));
        frame.seen.clear();
        QTest::keyClick(edit, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyClick(edit, Qt::Key_Return, Qt::AltModifier);
        QCOMPARE(frame.host.newTabs, QStringList{QStringLiteral("http://a.example/")});
        QVERIFY(frame.seen.isEmpty());
    }

    void altDSelectsAll()
    {
        Frame frame;
        QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
        QLineEdit* edit = frame.box->lineEdit();
        edit->setFocus();
        frame.box->setEditText(QStringLiteral("http://a.example/"));
        QTest::keyClick(edit, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyClick(edit, Qt::Key_D, Qt::AltModifier);
        QCOMPARE(edit->selectedText(), QStringLiteral("http://a.example/"));
        QCOMPARE(frame.box->editText(), QStringLiteral("http://a.example/"));
    }

    void dropButton()
    {
        Frame frame;
        QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
        QComboBox* combo = frame.box->comboBox();
        // An empty store: no notification, no list.
        QTest::mouseClick(combo, Qt::LeftButton, {}, dropButtonRect(combo).center());
        QVERIFY(frame.seen.isEmpty());
        QVERIFY(!frame.box->isDroppedDown());

        fillSites(frame.box);
        frame.box->LoadTypedUrls();
        QTest::mouseClick(combo, Qt::LeftButton, {}, dropButtonRect(combo).center());
        QCOMPARE(frame.seen.size(), 1);
        QCOMPARE(frame.seen[0].id, 32776);
        QCOMPARE(frame.seen[0].code, orv::toolkit::NotifyDropButton);
        QTRY_VERIFY(frame.box->isDroppedDown());
        QCOMPARE(frame.box->count(), 3);
        QCOMPARE(frame.box->dropDownItemCount(), 3);

        // Picking an entry executes the box with it.
        QTest::keyClick(combo->view(), Qt::Key_Down);
        QTest::keyClick(combo->view(), Qt::Key_Return);
        QCOMPARE(frame.seen.size(), 2);
        QCOMPARE(frame.seen[1].code, orv::toolkit::NotifyExecute);
        QVERIFY(frame.box->editText().startsWith(QStringLiteral("http://")));
    }

    // Leaving the edit field (the list opening takes the focus, or a click elsewhere) never
    // executes the box, even when its text is one of the list's entries.
    void leavingTheFieldDoesNotExecute()
    {
        Frame frame;
        QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
        frame.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame.window));
        frame.box->insertString(0, QStringLiteral("http://cats.example/"));
        frame.box->insertString(1, QStringLiteral("http://dogs.example/"));
        frame.box->comboBox()->setCurrentIndex(0);
        frame.box->setEditText(QStringLiteral("http://dogs.example/"));
        QLineEdit* edit = frame.box->lineEdit();
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        frame.video->lineEdit()->setFocus();
        QTRY_VERIFY(!edit->hasFocus());
        QCOMPARE(frame.seen.size(), 0);
        QCOMPARE(frame.box->editText(), QStringLiteral("http://dogs.example/"));
    }

    // The star offers the page for dragging once its own work is done; opening the list offered
    // nothing for dragging (dropButton above).
    void starClickOffersThePageForDragging()
    {
        Frame frame;
        QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
        frame.host.tab.url = QStringLiteral("http://top.example/");
        frame.box->ClickStar();
        QCOMPARE(frame.host.favoritesAdded, 1);
        QCOMPARE(frame.seen.size(), 1);
        QCOMPARE(frame.seen[0].id, 32776);
        QCOMPARE(frame.seen[0].code, orv::toolkit::NotifyDrag);
        QVERIFY(orv::toolkit::NotifyDrag != orv::toolkit::NotifyDropButton);
    }

    // Hovering the drop button shows "Show list of sites", anywhere on the button, in both boxes;
    // without a tab there is no tooltip at all (never the box's blank one).
    void dropButtonTooltip()
    {
        Frame frame;
        QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
        frame.host.tab.url = QStringLiteral("http://top.example/");
        for (CComboBoxURL* box : {static_cast<CComboBoxURL*>(frame.box), static_cast<CComboBoxURL*>(frame.video)}) {
            box->RepaintEdit();
            QComboBox* combo = box->comboBox();
            const QRect arrow = dropButtonRect(combo);
            for (const QPoint& at : {arrow.center(), QPoint(arrow.left() + 1, arrow.center().y()),
                                     QPoint(arrow.right() - 1, arrow.top() + 2)}) {
                QCOMPARE(tooltipShownAt(combo, at), QStringLiteral("Show list of sites"));
            }
        }
        frame.host.hasTab = false;
        QComboBox* combo = frame.box->comboBox();
        QCOMPARE(tooltipShownAt(combo, dropButtonRect(combo).center()), QString());
    }

    void videoBoxDropButton()
    {
        Frame frame;
        QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
        fillSites(frame.video);
        QComboBox* combo = frame.video->comboBox();
        QTest::mouseClick(combo, Qt::LeftButton, {}, dropButtonRect(combo).center());
        QCOMPARE(frame.seen.size(), 1);
        QCOMPARE(frame.seen[0].id, 57579);
        QCOMPARE(frame.seen[0].code, orv::toolkit::NotifyDropButton);
        QTRY_VERIFY(frame.video->isDroppedDown());
    }

    void videoBoxHighlightKeepsText()
    {
        Frame frame;
        frame.video->setEditText(QStringLiteral("http://www.example.com/watch?v=1"));
        frame.video->RepaintEdit();
        QCOMPARE(frame.video->editText(), QStringLiteral("http://www.example.com/watch?v=1"));
        QLineEdit* edit = frame.video->lineEdit();
        edit->setFocus();
        edit->end(false);
        QTest::keyClicks(edit, QStringLiteral("&t=2"));
        QCOMPARE(frame.video->editText(), QStringLiteral("http://www.example.com/watch?v=1&t=2"));
    }

    void historyIsSavedAndOfferedAfterRestart()
    {
        {
            Frame frame;
            frame.box->AddHistoryUrl(QStringLiteral("http://kept.example/"), QStringLiteral("Kept"), {}, {});
            frame.video->AddHistoryUrl(QStringLiteral("http://video.example/"), QStringLiteral("Video"), {}, {});
            frame.box->SaveHistory();
        }
        Frame frame;
        QCOMPARE(frame.box->Sites().GetCount(), 1);
        QCOMPARE(frame.box->Sites().GetAt(0)->m_strDesc, QStringLiteral("Kept"));
        QCOMPARE(frame.video->Sites().GetCount(), 1);
        QCOMPARE(frame.video->Sites().GetAt(0)->m_strUrl, QStringLiteral("http://kept.example/"));
    }

    void removeReachesOnlyThatBox()
    {
        Frame frame;
        fillSites(frame.box);
        fillSites(frame.video);
        QCOMPARE(frame.box->RemoveHistoryUrl(QStringLiteral("http://dogs.example/catalog")), 1);
        QCOMPARE(frame.box->Sites().GetCount(), 2);
        QCOMPARE(frame.video->Sites().GetCount(), 3);
        QCOMPARE(frame.box->RemoveHistoryUrl(QStringLiteral("http://dogs.example/catalog")), -1);
    }

    void typedUrlsFillTheList()
    {
        HKEY key = nullptr;
        QCOMPARE(RegCreateKeyEx(HKEY_CURRENT_USER, QString::fromLatin1(kTypedUrlsKey), 0, {}, 0, KEY_ALL_ACCESS,
                                nullptr, &key, nullptr),
                 ERROR_SUCCESS);
        orv::registry::values::writeString(key, QStringLiteral("url1"), QStringLiteral("http://one.example/"));
        orv::registry::values::writeString(key, QStringLiteral("url2"), QString(300, QLatin1Char('x')));
        orv::registry::values::writeString(key, QStringLiteral("url3"), QStringLiteral("http://three.example/"));
        RegCloseKey(key);
        Frame frame;
        frame.box->addString(QStringLiteral("old"));
        frame.box->LoadTypedUrls();
        // The second value does not fit and ends the list.
        QCOMPARE(frame.box->count(), 1);
        QCOMPARE(frame.box->string(0), QStringLiteral("http://one.example/"));
        QVERIFY(!frame.box->itemData(0).value<VisitedSitePtr>());
    }

    void favorites()
    {
        const QString folder = orv::os::favoritesFolder();
        writeUrlFile(folder + QStringLiteral("Top.url"), QStringLiteral("http://top.example/"));
        writeUrlFile(folder + QStringLiteral("Sub/Deep/Nested.URL"), QStringLiteral("http://nested.example/"));
        writeUrlFile(folder + QStringLiteral(".hidden.url"), QStringLiteral("http://hidden.example/"));
        writeUrlFile(folder + QStringLiteral("notes.txt"), QStringLiteral("http://text.example/"));
        QVERIFY(QFile::link(folder, folder + QStringLiteral("Sub/Loop")));

        Frame frame;
        QVERIFY(!frame.box->IsFavorite(QStringLiteral("http://top.example/")));
        frame.host.tab.url = QStringLiteral("http://top.example/");
        frame.box->RepaintEdit();
        QVERIFY(!frame.box->IsFavoriteShown());
        QCOMPARE(frame.box->TooltipAt(frame.box->comboBox()->width() - 30), QStringLiteral("Bookmark this page"));

        frame.box->RescanFavorites();
        QVERIFY(frame.box->IsFavorite(QStringLiteral("HTTP://TOP.example/")));
        QVERIFY(frame.box->IsFavorite(QStringLiteral("http://nested.example/")));
        QVERIFY(!frame.box->IsFavorite(QStringLiteral("http://hidden.example/")));
        QVERIFY(!frame.box->IsFavorite(QStringLiteral("http://text.example/")));
        frame.box->RepaintEdit();
        QVERIFY(frame.box->IsFavoriteShown());
        QCOMPARE(frame.box->TooltipAt(frame.box->comboBox()->width() - 30), QStringLiteral("Edit this bookmark"));
        QCOMPARE(frame.box->TooltipAt(frame.box->comboBox()->width() - 5), QStringLiteral("Show list of sites"));
        QCOMPARE(frame.box->TooltipAt(10), QStringLiteral("http://top.example/"));
    }

    void phishingLabel()
    {
        Frame frame;
        frame.host.tab.url = QStringLiteral("http://bad.example/");
        frame.host.tab.phishingState = 2;
        frame.box->RepaintEdit();
        QVERIFY(frame.box->LabelWidth() > 36);
        frame.host.tab.phishingState = 0;
        frame.box->RepaintEdit();
        QCOMPARE(frame.box->LabelWidth(), 0);
        frame.host.hasTab = false;
        frame.box->RepaintEdit();
        QCOMPARE(frame.box->TooltipAt(5), QString());
    }
};

ORV_TEST_MAIN(TestComboBoxURL)
#include "tst_comboboxurl.moc"
