/*
 * Checks the three-way merge of a list that two copies of the program keep, and the lock that
 * guards the list's file. mergeListChange takes three lists. The base is what this copy last read
 * or wrote, mine is what it holds now, and theirs is what the file holds now. It must return
 * theirs with this copy's own edits applied, and an optional key function lets rows named by a key
 * change in place. SharedListLock is checked for exclusion by name. A second lock on the same name
 * is not held while the first lives, a lock on another name is held, and a lock taken after both
 * have gone is held again.
 */
#include "platform/os/SharedList.h"

#include "TestEnvironment.h"

#include <QtTest>

// A list two copies of the program keep: the one that writes makes its own change (from what it
// last read or wrote to what it holds) in the list as the other copy left it.
class TestSharedList : public QObject
{
    Q_OBJECT

private slots:
    void changesOfBothCopiesStay_data();
    void changesOfBothCopiesStay();
    void keyedRowsChangeInPlace_data();
    void keyedRowsChangeInPlace();
    void lockIsHeldUntilItGoes();
};

namespace {

// Splits on single spaces and drops empty parts, so rows("") gives an empty list and rows("a b")
// gives {a, b}; no row can hold a space.
QStringList rows(const char* text)
{
    return QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts);
}

} // namespace

// Each row gives base, mine, theirs and the expected merge. The rows cover a change on one side
// only, both sides inserting at one place, removals on either side, identical edits kept once,
// moves, an empty base and rows that repeat. Where rows repeat, their count is merged as well as
// their presence.
void TestSharedList::changesOfBothCopiesStay_data()
{
    QTest::addColumn<QStringList>("base");
    QTest::addColumn<QStringList>("mine");
    QTest::addColumn<QStringList>("theirs");
    QTest::addColumn<QStringList>("merged");
    // Mine equals base, so this copy made no change and theirs comes back whole, even though
    // theirs dropped a and b.
    QTest::newRow("nothing changed here: theirs as it is") << rows("a b c") << rows("a b c") << rows("c x") << rows("c x");
    QTest::newRow("nothing changed anywhere") << rows("a b") << rows("a b") << rows("a b") << rows("a b");
    QTest::newRow("only this copy changed: its list") << rows("a b c") << rows("a x c d") << rows("a b c")
                                                      << rows("a x c d");
    QTest::newRow("both appended") << rows("a") << rows("a m") << rows("a t") << rows("a m t");
    // Both inserted between a and b; this copy's row goes first, giving a m t b.
    QTest::newRow("both inserted at one place") << rows("a b") << rows("a m b") << rows("a t b") << rows("a m t b");
    QTest::newRow("added first") << rows("a b") << rows("m a b") << rows("a b t") << rows("m a b t");
    QTest::newRow("this copy removed, the other added") << rows("a b c") << rows("a c") << rows("a b c t")
                                                        << rows("a c t");
    QTest::newRow("the other removed what this copy kept") << rows("a b c") << rows("a b c m") << rows("a c")
                                                           << rows("a c m");
    QTest::newRow("the other emptied the list") << rows("a b") << rows("a b m") << rows("") << rows("m");
    QTest::newRow("this copy emptied the list") << rows("a b") << rows("") << rows("a b t") << rows("t");
    QTest::newRow("both removed the same") << rows("a b c") << rows("a c") << rows("a c") << rows("a c");
    QTest::newRow("both added the same") << rows("a") << rows("a x") << rows("a x") << rows("a x");
    QTest::newRow("moved to the front") << rows("a b c") << rows("c a b") << rows("a b c t") << rows("c a b t");
    // This copy moved b ahead of a, and the other inserted t before a. The merge puts b first and
    // keeps t directly ahead of a: b t a c.
    QTest::newRow("moved down one") << rows("a b c") << rows("b a c") << rows("t a b c") << rows("b t a c");
    // An empty base means this copy read nothing, so all its rows count as added and come before
    // the other copy's t.
    QTest::newRow("first run: nothing read") << rows("") << rows("a b") << rows("t") << rows("a b t");
    // Base has two a and mine has one, so one a is removed from theirs as well, while t stays.
    QTest::newRow("one of two alike removed") << rows("a a b") << rows("a b") << rows("a a b t") << rows("a b t");
    // Mine holds three a against two in base and theirs; the extra a counts as an addition and is
    // kept.
    QTest::newRow("a third alike added") << rows("a a") << rows("a a a") << rows("a a") << rows("a a a");
}

void TestSharedList::changesOfBothCopiesStay()
{
    QFETCH(QStringList, base);
    QFETCH(QStringList, mine);
    QFETCH(QStringList, theirs);
    QFETCH(QStringList, merged);
    QCOMPARE(orv::os::mergeListChange(base, mine, theirs), merged);
    // What this copy holds is what the list holds when no other copy wrote meanwhile.
    QCOMPARE(orv::os::mergeListChange(base, mine, base), mine);
}

// With a key function, a row whose key stays but whose value differs counts as a change of that
// row, not as a removal plus an addition.
void TestSharedList::keyedRowsChangeInPlace_data()
{
    // "key=value" rows: the key names the row, the value is what a copy changes.
    QTest::addColumn<QStringList>("base");
    QTest::addColumn<QStringList>("mine");
    QTest::addColumn<QStringList>("theirs");
    QTest::addColumn<QStringList>("merged");
    QTest::newRow("changed here, another added") << rows("a=1 b=1") << rows("a=2 b=1") << rows("a=1 b=1 c=1")
                                                 << rows("a=2 b=1 c=1");
    QTest::newRow("changed there, this copy added") << rows("a=1 b=1") << rows("a=1 b=1 c=1") << rows("a=1 b=3")
                                                    << rows("a=1 b=3 c=1");
    QTest::newRow("each changed its own") << rows("a=1 b=1") << rows("a=2 b=1") << rows("a=1 b=3")
                                          << rows("a=2 b=3");
    // Both changed a (base 1, mine 2, theirs 3); the writing copy's 2 is kept.
    QTest::newRow("both changed one: this later change stands") << rows("a=1") << rows("a=2") << rows("a=3")
                                                               << rows("a=2");
    // This copy changed b and the other removed it, so b comes back with the change. In the next
    // row this copy removed b, so b stays gone even though the other changed it.
    QTest::newRow("changed here, removed there: the change stands") << rows("a=1 b=1") << rows("a=1 b=2")
                                                                   << rows("a=1") << rows("a=1 b=2");
    QTest::newRow("removed here, changed there: gone") << rows("a=1 b=1") << rows("a=1") << rows("a=1 b=2")
                                                       << rows("a=1");
}

void TestSharedList::keyedRowsChangeInPlace()
{
    QFETCH(QStringList, base);
    QFETCH(QStringList, mine);
    QFETCH(QStringList, theirs);
    QFETCH(QStringList, merged);
    // The key is the text before the first '='; for a row with no '=' section returns the whole
    // row.
    const auto key = [](const QString& row) { return row.section(u'=', 0, 0); };
    QCOMPARE(orv::os::mergeListChange(base, mine, theirs, key), merged);
}

void TestSharedList::lockIsHeldUntilItGoes()
{
    const QString name = orvtest::TestEnvironment::instance()->root() + QStringLiteral("/list.ini");
    // The lock path derived from the list's name must not be empty before the test relies on
    // locking it.
    QVERIFY(!orv::os::SharedListLock::lockPath(name).isEmpty());
    {
        const orv::os::SharedListLock first(name);
        QVERIFY(first.isHeld());
        // Another copy's lock on the same list waits, and is not held while the first is.
        const orv::os::SharedListLock second(name, 100);
        // The second argument bounds the wait; with 100 the constructor returns once that wait is
        // over, without the lock.
        QVERIFY(!second.isHeld());
        // Another name has its own lock, taken at once with a wait of 0 while first is still held.
        const orv::os::SharedListLock other(name + QStringLiteral(".other"), 0);
        QVERIFY(other.isHeld());
    }
    // first and second have gone out of scope, so a lock on the same name with no wait is held
    // again.
    const orv::os::SharedListLock again(name, 0);
    QVERIFY(again.isHeld());
}

ORV_TEST_MAIN(TestSharedList)
#include "tst_sharedlist.moc"
