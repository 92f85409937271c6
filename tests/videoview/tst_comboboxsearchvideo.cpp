// The Video View search box: its start, choosing a site, Enter searching, the list refilled for
// the active tab's category and the prompt face.

#include "videoview/ComboBoxSearchVideo.h"
#include "videoview/VideoControls.h"
#include "videoview/VideoSearch.h"

#include "TestEnvironment.h"

#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

namespace {

// Reports the active tab's category only while tab is true and records every address text and
// navigation; ActiveTabVideos always answers false.
struct Host : CVideoListHost
{
    bool tab = true;
    int category = 0;
    QStringList addressTexts;
    QStringList navigations;
    bool ActiveTabVideos(QString*, int*, int*) const override { return false; }
    bool ActiveTabVideoCategory(int* c) const override
    {
        if (!tab)
            return false;
        *c = category;
        return true;
    }
    void SetVideoAddressText(const QString& text) override { addressTexts << text; }
    void NavigateActiveTab(const QString& address) override { navigations << address; }
};

// The texts of every row of the box, in row order.
QStringList rows(const CComboBoxSearchVideo& box)
{
    QStringList out;
    for (int k = 0; k < box.count(); ++k)
        out << box.string(k);
    return out;
}

// Music: Off (disabled), Tube (yt), Clips (cl); News: Daily (nw), Weekly.
void fillCatalogue()
{
    // Off is site 0 and disabled, so the enabled rows Tube and Clips are sites 1 and 2 of category
    // 0.
    VIDEO_CATEGORY music("Music");
    music.AddSite("Off", "http://off.example/?q=%s", "off", false);
    music.AddSite("Tube", "http://tube.example/r?q=%s", "yt", true);
    music.AddSite("Clips", "http://clips.example/s/%s", "cl", true);
    VIDEO_CATEGORY news("News");
    news.AddSite("Daily", "http://daily.example/?q=%s", "nw", true);
    news.AddSite("Weekly", "http://weekly.example/?q=%s", "wk", true);
    AppendVideoCategory(music);
    AppendVideoCategory(news);
}

// The box gets the keyboard focus as a click gives it.
bool focusIn(CComboBoxSearchVideo& box)
{
    // The window must be active before setFocus takes effect; returns false when activation times
    // out.
    QComboBox* combo = box.comboBox();
    combo->show();
    combo->activateWindow();
    if (!QTest::qWaitForWindowActive(combo))
        return false;
    // MouseFocusReason matches the focus a click gives.
    combo->setFocus(Qt::MouseFocusReason);
    return combo->hasFocus();
}

} // namespace

class TestComboBoxSearchVideo : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Reset by assignment because the box reaches the host through the pointer registered
        // next, which must stay the same object.
        m_host = Host();
        SetVideoListHost(&m_host);
        // Both flags are globals that outlive a box, so an earlier test could leave the prompt
        // already taken away or Alt down.
        g_VideoSearchAltDown = 0;
        g_VideoSearchPromptDone = 0;
    }
    void cleanup()
    {
        // The host is unregistered before the catalogue is emptied.
        SetVideoListHost(nullptr);
        ClearVideoCategories();
    }

    void startsOnFirstEnabledSite()
    {
        fillCatalogue();
        CComboBoxSearchVideo box;
        // Rows hold enabled sites only; currentSite is the index within the category (1, since Off
        // is 0), curSel the row (0).
        QCOMPARE(rows(box), QStringList({"Tube", "Clips"}));
        QCOMPARE(box.currentSite, 1);
        QCOMPARE(box.curSel(), 0);
        QCOMPARE(box.editText(), QString("Tube"));
        QCOMPARE(box.hint(), QString("Tube"));
        QCOMPARE(box.editIconId(), 50);
        QCOMPARE(box.openInNewTab, FALSE);
    }

    void startsWithPromptWithoutEnabledSite_data()
    {
        QTest::addColumn<bool>("withCategory");
        QTest::addColumn<int>("site");
        QTest::addColumn<QString>("hint");
        // An empty catalogue leaves no site and no hint; a category whose only site is disabled
        // gives site 0 and the category name as hint.
        QTest::newRow("empty catalogue") << false << -1 << "";
        QTest::newRow("all sites disabled") << true << 0 << "Music";
    }
    void startsWithPromptWithoutEnabledSite()
    {
        QFETCH(bool, withCategory);
        QFETCH(int, site);
        QFETCH(QString, hint);
        if (withCategory) {
            VIDEO_CATEGORY music("Music");
            music.AddSite("Off", "http://off.example/?q=%s", "off", false);
            AppendVideoCategory(music);
        }
        CComboBoxSearchVideo box;
        QCOMPARE(box.currentSite, site);
        QCOMPARE(box.hint(), hint);
        QCOMPARE(box.curSel(), -1);
        QCOMPARE(box.editText(), CComboBoxSearchVideo::kPromptText);
        QCOMPARE(box.editIconId(), CComboBoxSearchVideo::kPromptImage);

        // The first focus takes the prompt away for the rest of the run.
        QVERIFY(focusIn(box));
        QCOMPARE(box.editText(), QString());
        QCOMPARE(g_VideoSearchPromptDone, BYTE(1));
        QVERIFY(box.editIconId() != CComboBoxSearchVideo::kPromptImage);
        // A box built after the flag is set starts without the prompt.
        CComboBoxSearchVideo later;
        QVERIFY(later.editText() != CComboBoxSearchVideo::kPromptText);
    }

    void promptAfterRefillUntilFocus()
    {
        fillCatalogue();
        CComboBoxSearchVideo box;
        // A refill leaves no row chosen: the face shows the prompt once the refill is done.
        FillVideoSiteCombo(&box, 0);
        // Right after the refill the face shows the first row; the switch to the prompt happens
        // only once queued events are processed.
        QCOMPARE(box.editText(), QString("Off"));
        QCoreApplication::processEvents();
        QCOMPARE(box.editText(), CComboBoxSearchVideo::kPromptText);
        QCOMPARE(box.editIconId(), CComboBoxSearchVideo::kPromptImage);
        QVERIFY(focusIn(box));
        QCOMPARE(box.editText(), QString());
        // The site icon the refill set comes back.
        QCOMPARE(box.editIconId(), 50);
    }

    void choosingASiteOfTheTabsCategory_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("site");
        QTest::addColumn<bool>("addressCleared");
        // "weekly" matches the Weekly title despite case and is replaced by it; a title outside
        // the tab's category changes nothing; without a tab, category 0 is searched.
        QTest::newRow("site of the tab's category") << 1 << "weekly" << 1 << true;
        QTest::newRow("title not in the tab's category") << 1 << "Tube" << -1 << false;
        QTest::newRow("no tab: category 0") << -1 << "Clips" << 2 << true;
    }
    void choosingASiteOfTheTabsCategory()
    {
        QFETCH(int, category);
        QFETCH(QString, row);
        QFETCH(int, site);
        QFETCH(bool, addressCleared);
        fillCatalogue();
        CComboBoxSearchVideo box;
        m_host.tab = category >= 0;
        m_host.category = category;
        // Rebuilt with two rows so the chosen row is index 1.
        box.resetContent();
        box.addString("Other");
        box.addString(row);
        box.setEditText("typed words");
        m_host.addressTexts.clear();
        box.setCurSel(1);
        // setCurSel does not emit activated, so the signal is sent by hand as a user's choice
        // would send it.
        emit box.comboBox()->activated(1);
        QCOMPARE(box.currentSite, site);
        if (addressCleared) {
            // qMax maps the no-tab value -1 to category 0.
            const VIDEO_CATEGORY& entry = g_VideoCategories[qMax(category, 0)];
            QCOMPARE(box.editText(), entry.arrTitles.at(site));
            QCOMPARE(box.hint(), entry.arrTitles.at(site));
            QCOMPARE(box.editIconId(), 51);
            // The address text is set exactly once, to an empty string.
            QCOMPARE(m_host.addressTexts, QStringList({QString()}));
        } else {
            QVERIFY(m_host.addressTexts.isEmpty());
        }
    }

    void enterSearches_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("site");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address");
        // Spaces become %20; the keyword "YT" picks Tube in category 0 despite case and tab, and
        // is dropped from the query; no chosen site falls back to site 0 even though it is
        // disabled, with "/" and "?" escaped.
        QTest::newRow("chosen site of the tab's category") << 1 << 1 << "red fox" << "http://weekly.example/?q=red%20fox";
        QTest::newRow("keyword of another category") << 1 << 0 << "YT red fox" << "http://tube.example/r?q=red%20fox";
        QTest::newRow("no site chosen: site 0") << 0 << -1 << "a/b?c" << "http://off.example/?q=a%2Fb%3Fc";
    }
    void enterSearches()
    {
        QFETCH(int, category);
        QFETCH(int, site);
        QFETCH(QString, text);
        QFETCH(QString, address);
        fillCatalogue();
        CComboBoxSearchVideo box;
        m_host.category = category;
        box.currentSite = site;
        box.setEditText(text);
        m_host.addressTexts.clear();
        QTest::keyClick(box.lineEdit(), Qt::Key_Return);
        QCOMPARE(m_host.navigations, QStringList({address}));
        QCOMPARE(m_host.addressTexts, QStringList({address}));
        // A keyword search leaves currentSite alone; only -1 becomes 0.
        QCOMPARE(box.currentSite, qMax(site, 0));
    }

    void enterWithoutSitesGoesNowhere()
    {
        // A category without sites: Enter must not navigate.
        AppendVideoCategory(VIDEO_CATEGORY("Empty"));
        CComboBoxSearchVideo box;
        box.setEditText("words");
        QTest::keyClick(box.lineEdit(), Qt::Key_Return);
        QVERIFY(m_host.navigations.isEmpty());
    }

    void altThenEnter()
    {
        fillCatalogue();
        CComboBoxSearchVideo box;
        // Alt alone sets the global flag; the following Return opens in a new tab and clears it,
        // while any key between Alt and Return, here A, cancels it.
        QTest::keyClick(box.lineEdit(), Qt::Key_Alt);
        QCOMPARE(g_VideoSearchAltDown, BYTE(1));
        QTest::keyClick(box.lineEdit(), Qt::Key_Return);
        QCOMPARE(box.openInNewTab, TRUE);
        QCOMPARE(g_VideoSearchAltDown, BYTE(0));
        QTest::keyClick(box.lineEdit(), Qt::Key_Alt);
        QTest::keyClick(box.lineEdit(), Qt::Key_A);
        QTest::keyClick(box.lineEdit(), Qt::Key_Return);
        QCOMPARE(box.openInNewTab, FALSE);
        // Both searched in the active tab.
        QCOMPARE(m_host.navigations.size(), 2);
    }

    void dropDownRefillsForTheTabsCategory()
    {
        fillCatalogue();
        CComboBoxSearchVideo box;
        m_host.category = 1;
        box.comboBox()->show();
        // Opening the list refills it for the tab's category and selects its first row; without a
        // tab it falls back to category 0's enabled sites.
        box.comboBox()->showPopup();
        QCOMPARE(rows(box), QStringList({"Daily", "Weekly"}));
        QCOMPARE(box.editText(), QString("Daily"));
        box.comboBox()->hidePopup();
        m_host.tab = false;
        box.comboBox()->showPopup();
        QCOMPARE(rows(box), QStringList({"Tube", "Clips"}));
        box.comboBox()->hidePopup();
    }

    void allCategoriesNamedStartsOnCategoryZero()
    {
        fillCatalogue();
        // Every append up to kVideoCategoryCount must succeed; indexing category 99 below needs at
        // least 100 of them.
        for (int j = 2; j < kVideoCategoryCount; ++j)
            QVERIFY(AppendVideoCategory(VIDEO_CATEGORY(QString("C%1").arg(j))));
        // An enabled site in the last category does not move the start: the box still starts on
        // category 0.
        g_VideoCategories[99].AddSite("Last", "http://last.example/%s", "", true);
        CComboBoxSearchVideo box;
        QCOMPARE(rows(box), QStringList({"Tube", "Clips"}));
        QCOMPARE(box.currentSite, 1);
    }

private:
    // Registered by address in init, so it lives as long as the test object.
    Host m_host;
};

ORV_TEST_MAIN(TestComboBoxSearchVideo)

#include "tst_comboboxsearchvideo.moc"
