/*
 * Tests of the search engine options page and its engine dialog. Before each test, init fills the
 * global g_SearchEngines with three fixed engines and builds a page from them. Each test then
 * drives the page's buttons or handlers, and checks both the report rows and the global list. The
 * dialogs and message boxes the page opens are answered by responders, so nothing waits on a
 * person. The page edits the global list directly: Cancel puts back the list it started with, and
 * ticks made in the report reach the list only on OK.
 */
#include "navigation/PageSearch.h"
#include "navigation/SearchDialog.h"
#include "navigation/SearchEngines.h"

#include "TestEnvironment.h"

#include "platform/framework/Dialog.h"
#include "platform/framework/MessageBox.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// The tick defaults to 0, so of the engines init builds only Google starts ticked; it is stored as
// a BYTE, as ENGINE keeps it.
ENGINE engine(const char* title, const char* keyword, const char* url, int checked = 0)
{
    ENGINE e;
    e.title = QString::fromUtf8(title);
    e.keyword = QString::fromUtf8(keyword);
    e.url = QString::fromUtf8(url);
    e.isChecked = BYTE(checked);
    return e;
}

// One row per engine as title|keyword|url|tick, joined with ';', so a list of n engines gives n-1
// semicolons; removeAsksFirst counts them to see two engines left.
QString describe(const QList<ENGINE>& engines)
{
    QStringList rows;
    for (const ENGINE& e : engines)
        rows << QStringLiteral("%1|%2|%3|%4").arg(e.title, e.keyword, e.url).arg(int(e.isChecked));
    return rows.join(u';');
}

// Fills the search engine dialog as a person would and presses OK.
std::function<int(CDialog&)> fillDialog(const QString& title, const QString& keyword, const QString& url)
{
    // The strings are captured by value, so they outlive this call for as long as the responder
    // keeps the function; returning IDOK makes the dialog count as accepted.
    return [=](CDialog& dialog) {
        dialog.SetDlgItemText(CSearchDialog::kTitleId, title);
        dialog.SetDlgItemText(CSearchDialog::kKeywordId, keyword);
        dialog.SetDlgItemText(CSearchDialog::kSearchStringId, url);
        return IDOK;
    };
}

} // namespace

class TestPageSearch : public QObject
{
    Q_OBJECT

private:
    // Made anew in every init and held by pointer, so cleanup can destroy the page before it
    // empties the list the page was built from.
    std::unique_ptr<CPageSearch> m_page;

    QTreeWidget* report() const { return m_page->Report(); }
    // Column 2 holds the title, 3 the keyword and 4 the web address, as rows() checks.
    QString rowText(int row, int column) const { return report()->topLevelItem(row)->text(column); }
    // Clearing first leaves exactly one row selected; Edit, Remove, Up and Down act on the
    // selection.
    void select(int row) const
    {
        report()->clearSelection();
        report()->topLevelItem(row)->setSelected(true);
    }
    void tick(int row, bool on) const
    {
        report()->topLevelItem(row)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    void press(int id) const
    {
        auto* button = qobject_cast<QPushButton*>(m_page->GetDlgItem(id));
        QVERIFY(button);
        button->click();
    }

private slots:
    void init()
    {
        // The order is relied on by index everywhere: 0 Google (ticked), 1 Secure, 2 Wikipedia.
        g_SearchEngines = {engine("Google", "g", "http://www.google.com/search?q=%s", 1),
                           engine("Secure", "s", "https://a.org/x/y?q=%s"),
                           engine("Wikipedia", "w", "http://en.wikipedia.org/w/index.php?search=%s")};
        m_page = std::make_unique<CPageSearch>();
        QVERIFY(m_page->Create());
    }
    // The page goes first, while the list it was built from still exists.
    void cleanup()
    {
        m_page.reset();
        g_SearchEngines.clear();
    }

    void rows()
    {
        QCOMPARE(report()->columnCount(), 5);
        QCOMPARE(report()->headerItem()->text(2), QStringLiteral("Title"));
        QCOMPARE(report()->headerItem()->text(4), QStringLiteral("Web Address"));
        QCOMPARE(report()->topLevelItemCount(), 3);
        QCOMPARE(report()->topLevelItem(0)->checkState(0), Qt::Checked);
        QCOMPARE(rowText(0, 2), QStringLiteral("Google"));
        QCOMPARE(rowText(0, 3), QStringLiteral("g"));
        // The address column does not show the whole search string: for the http engine only the
        // host, for the https one the scheme, host and first path part.
        QCOMPARE(rowText(0, 4), QStringLiteral("www.google.com"));
        QCOMPARE(rowText(1, 4), QStringLiteral("https://a.org/x"));
        QCOMPARE(static_cast<CSearchKRecord*>(report()->topLevelItem(2))->IconIndex(), 4);
        QCOMPARE(static_cast<CSearchKRecord*>(report()->topLevelItem(1))->IconIndex(), 9);
        QCOMPARE(static_cast<CSearchKRecord*>(report()->topLevelItem(2))->Tag(), 2);
    }

    void addThroughTheDialog()
    {
        CDialogResponder dialogs;
        dialogs.setAnswerFunction(fillDialog(QStringLiteral("Local"), QStringLiteral("l"), QStringLiteral("http://l/?q=%s")));
        press(CPageSearch::kAddId);
        QCOMPARE(dialogs.templates(), (QList<UINT>{177}));
        QCOMPARE(g_SearchEngines.size(), 4);
        // A new engine goes at the end of the list, unticked.
        QCOMPARE(describe({g_SearchEngines.last()}), QStringLiteral("Local|l|http://l/?q=%s|0"));
        QCOMPARE(report()->topLevelItemCount(), 4);

        // Without a title nothing is added.
        dialogs.setAnswerFunction(fillDialog(QString(), QStringLiteral("x"), QStringLiteral("http://x/%s")));
        m_page->OnAdd();
        QCOMPARE(g_SearchEngines.size(), 4);
    }

    void searchStringNeedsPercentS_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("with %s") << QStringLiteral("http://x/?q=%s") << true;
        QTest::newRow("without") << QStringLiteral("http://x/?q=") << false;
        // "%S" is refused, so the check for %s tells upper case from lower.
        QTest::newRow("upper-case S") << QStringLiteral("http://x/?q=%S") << false;
    }
    void searchStringNeedsPercentS()
    {
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        CMessageBoxResponder boxes;
        // The engine starts ticked, yet after OK its tick reads 0 whether the string was taken or
        // refused.
        CSearchDialog dialog(engine("T", "k", "old%s", 1));
        QVERIFY(dialog.Create());
        dialog.SetDlgItemText(CSearchDialog::kSearchStringId, url);
        dialog.OnOK();
        QCOMPARE(boxes.count(), accepted ? 0 : 1);
        if (!accepted) {
            QCOMPARE(boxes.last().text, QStringLiteral("Search Engine must use %s to indicate the keyword."));
            QCOMPARE(boxes.last().type & MB_TYPEMASK, MB_OK);
        }
        // Even a refused string is left in m_engine.
        QCOMPARE(dialog.m_engine.url, url);
        QCOMPARE(int(dialog.m_engine.isChecked), 0);
    }

    void editUnticks()
    {
        CDialogResponder dialogs;
        // Returning IDCANCEL when the title is not prefilled means no change is made, and the
        // checks below fail.
        dialogs.setAnswerFunction([](CDialog& dialog) {
            // The dialog starts with the engine's own values.
            if (dialog.GetDlgItemText(CSearchDialog::kTitleId) != QLatin1String("Google"))
                return IDCANCEL;
            dialog.SetDlgItemText(CSearchDialog::kKeywordId, QStringLiteral("gg"));
            return IDOK;
        });
        select(0);
        press(CPageSearch::kEditId);
        // Changing an engine through the dialog clears its tick, in the list and in the report.
        QCOMPARE(describe({g_SearchEngines[0]}), QStringLiteral("Google|gg|http://www.google.com/search?q=%s|0"));
        QCOMPARE(report()->topLevelItem(0)->checkState(0), Qt::Unchecked);
    }

    void removeAsksFirst()
    {
        CMessageBoxResponder boxes;
        // A No answer keeps the list as it is; the Yes answer that follows removes Secure at row
        // 1, leaving Google and Wikipedia.
        boxes.queueAnswer(IDNO);
        select(1);
        press(CPageSearch::kRemoveId);
        QCOMPARE(g_SearchEngines.size(), 3);
        QCOMPARE(boxes.last().text, QStringLiteral("Are you sure you want to permanently remove (delete) this item?"));
        QCOMPARE(boxes.last().type & MB_TYPEMASK, MB_YESNO);
        QCOMPARE(boxes.last().type & MB_ICONMASK, MB_ICONQUESTION);
        boxes.queueAnswer(IDYES);
        select(1);
        press(CPageSearch::kRemoveId);
        QCOMPARE(describe(g_SearchEngines).count(u';'), 1);
        QCOMPARE(g_SearchEngines[1].title, QStringLiteral("Wikipedia"));
        QCOMPARE(report()->topLevelItemCount(), 2);
    }

    void upAndDownKeepTicks()
    {
        // The tick is set only in the report; moving Wikipedia up carries it into the list with
        // the engine.
        tick(2, true);
        select(2);
        press(CPageSearch::kUpId);
        QCOMPARE(describe(g_SearchEngines), QStringLiteral("Google|g|http://www.google.com/search?q=%s|1;"
                                                            "Wikipedia|w|http://en.wikipedia.org/w/index.php?search=%s|1;"
                                                            "Secure|s|https://a.org/x/y?q=%s|0"));
        QCOMPARE(report()->selectedItems().size(), 1);
        // The selection follows the moved row, so the next Up press moves Wikipedia again.
        QCOMPARE(report()->indexOfTopLevelItem(report()->selectedItems().first()), 1);
        press(CPageSearch::kUpId);
        QCOMPARE(g_SearchEngines[0].title, QStringLiteral("Wikipedia"));
        press(CPageSearch::kUpId); // at the top: nothing
        QCOMPARE(g_SearchEngines[0].title, QStringLiteral("Wikipedia"));
        select(1);
        press(CPageSearch::kDownId);
        QCOMPARE(g_SearchEngines[2].title, QStringLiteral("Google"));
        press(CPageSearch::kDownId); // at the bottom: nothing
        QCOMPARE(g_SearchEngines[2].title, QStringLiteral("Google"));
    }

    void addLosesTicksNotTakenOver()
    {
        // A tick made only in the report is lost once Add rebuilds the rows from the list.
        tick(1, true);
        CDialogResponder dialogs;
        dialogs.setAnswerFunction(fillDialog(QStringLiteral("N"), QStringLiteral("n"), QStringLiteral("n%s")));
        m_page->OnAdd();
        QCOMPARE(int(g_SearchEngines[1].isChecked), 0);
        QCOMPARE(report()->topLevelItem(1)->checkState(0), Qt::Unchecked);
    }

    void okTakesTicksCancelRestores()
    {
        const QString before = describe(g_SearchEngines);
        CDialogResponder dialogs;
        dialogs.setAnswerFunction(fillDialog(QStringLiteral("N"), QStringLiteral("n"), QStringLiteral("n%s")));
        m_page->OnAdd();
        CMessageBoxResponder boxes;
        boxes.queueAnswer(IDYES);
        select(0);
        m_page->OnRemove();
        select(0);
        m_page->OnDown();
        // Adding, removing and moving down have all changed the global list before Cancel.
        QVERIFY(describe(g_SearchEngines) != before);
        m_page->OnCancel();
        QCOMPARE(describe(g_SearchEngines), before);

        // A second page is built from the restored list; its report ticks reach g_SearchEngines
        // only through OnOK.
        CPageSearch again;
        QVERIFY(again.Create());
        again.Report()->topLevelItem(1)->setCheckState(0, Qt::Checked);
        again.Report()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        again.OnOK();
        QCOMPARE(int(g_SearchEngines[0].isChecked), 0);
        QCOMPARE(int(g_SearchEngines[1].isChecked), 1);
    }
};

ORV_TEST_MAIN(TestPageSearch)
#include "tst_pagesearch.moc"
