#pragma once

// Lists that several running copies of the program keep in one file or one stored value. A copy
// writes only what it changed since it last read or wrote the list, made in the list as the
// other copies left it, and it reads and writes under the list's lock: no copy's write undoes
// what another copy added, removed or changed meanwhile.

#include "FileLock.h"

#include <QHash>
#include <QList>
#include <QString>

#include <iterator>
#include <list>
#include <type_traits>
#include <utility>
#include <vector>

namespace orv::os {

namespace shared_list_detail {

// Which entries of the sequence belong to one of its longest strictly increasing subsequences.
inline std::vector<bool> longestIncreasing(const std::vector<qsizetype>& sequence)
{
    std::vector<size_t> tails;                   // index of the smallest tail of each length
    std::vector<size_t> before(sequence.size()); // the entry before each one in its subsequence
    for (size_t i = 0; i < sequence.size(); ++i) {
        size_t low = 0;
        size_t high = tails.size();
        while (low < high) {
            const size_t middle = (low + high) / 2;
            if (sequence[tails[middle]] < sequence[i])
                low = middle + 1;
            else
                high = middle;
        }
        before[i] = low > 0 ? tails[low - 1] : i;
        if (low == tails.size())
            tails.push_back(i);
        else
            tails[low] = i;
    }
    std::vector<bool> in(sequence.size(), false);
    if (tails.empty())
        return in;
    for (size_t i = tails.back();; i = before[i]) {
        in[i] = true;
        if (before[i] == i)
            break;
    }
    return in;
}

// Each row's key with its occurrence among the rows of that key: the first row with a key in
// one list matches the first with it in another.
template <class Row, class KeyOf>
auto occurrenceKeys(const QList<Row>& rows, KeyOf& keyOf)
{
    using Key = std::decay_t<std::invoke_result_t<KeyOf&, const Row&>>;
    QList<std::pair<Key, int>> keys;
    keys.reserve(rows.size());
    QHash<Key, int> seen;
    for (const Row& row : rows) {
        Key key = keyOf(row);
        const int occurrence = seen[key]++;
        keys.append({std::move(key), occurrence});
    }
    return keys;
}

} // namespace shared_list_detail

// The list as it is to be written: `theirs` (what the list holds now, as the other copies left
// it) with this copy's change from `base` (the list as it last read or wrote it) to `mine` (the
// list it holds now). Rows are matched by keyOf(row); a row counts as changed when it differs
// (operator==) from the base's row of its key. A row this copy removed goes; a row it added,
// changed or moved stands after the row that is before it in `mine`, or first; every other row
// is as theirs has it, also one they removed. When both changed a row, this copy's change is
// the later one and stands.
template <class Row, class KeyOf>
QList<Row> mergeListChange(const QList<Row>& base, const QList<Row>& mine, const QList<Row>& theirs, KeyOf keyOf)
{
    using namespace shared_list_detail;
    const auto baseKeys = occurrenceKeys(base, keyOf);
    const auto mineKeys = occurrenceKeys(mine, keyOf);
    const auto theirKeys = occurrenceKeys(theirs, keyOf);
    using Tagged = typename std::decay_t<decltype(baseKeys)>::value_type;

    QHash<Tagged, qsizetype> baseAt;
    for (qsizetype i = 0; i < baseKeys.size(); ++i)
        baseAt.insert(baseKeys[i], i);
    QHash<Tagged, qsizetype> mineAt;
    for (qsizetype i = 0; i < mineKeys.size(); ++i)
        mineAt.insert(mineKeys[i], i);

    // The rows of mine this copy places: added, changed, or moved against the rows around them
    // (the rows both hold that are outside the longest run kept in the base's order).
    std::vector<bool> placed(size_t(mine.size()), false);
    std::vector<qsizetype> basePositions;
    std::vector<qsizetype> minePositions;
    for (qsizetype i = 0; i < mine.size(); ++i) {
        const auto found = baseAt.constFind(mineKeys[i]);
        if (found == baseAt.constEnd()) {
            placed[size_t(i)] = true;
            continue;
        }
        if (!(base[*found] == mine[i]))
            placed[size_t(i)] = true;
        basePositions.push_back(*found);
        minePositions.push_back(i);
    }
    const std::vector<bool> inOrder = longestIncreasing(basePositions);
    for (size_t j = 0; j < inOrder.size(); ++j) {
        if (!inOrder[j])
            placed[size_t(minePositions[j])] = true;
    }

    // Theirs without the rows this copy removed or places anew.
    using Entry = std::pair<Tagged, Row>;
    std::list<Entry> result;
    QHash<Tagged, typename std::list<Entry>::iterator> at;
    for (qsizetype i = 0; i < theirs.size(); ++i) {
        const Tagged& key = theirKeys[i];
        const auto mineRow = mineAt.constFind(key);
        if (mineRow == mineAt.constEnd()) {
            if (baseAt.contains(key))
                continue; // this copy removed it
        } else if (placed[size_t(*mineRow)]) {
            continue;
        }
        at.insert(key, result.insert(result.end(), Entry{key, theirs[i]}));
    }

    // The placed rows, each after the row of mine before it that the result holds.
    auto anchor = result.end();
    for (qsizetype i = 0; i < mine.size(); ++i) {
        const auto found = at.constFind(mineKeys[i]);
        if (found != at.constEnd()) {
            anchor = *found;
            continue;
        }
        if (!placed[size_t(i)])
            continue; // another copy removed it, and this one did not change it
        const auto position = anchor == result.end() ? result.begin() : std::next(anchor);
        anchor = result.insert(position, Entry{mineKeys[i], mine[i]});
        at.insert(mineKeys[i], anchor);
    }

    QList<Row> rows;
    rows.reserve(qsizetype(result.size()));
    for (Entry& entry : result)
        rows.append(std::move(entry.second));
    return rows;
}

// The whole row is its key: a changed row is one removed and one added in its place.
template <class Row>
QList<Row> mergeListChange(const QList<Row>& base, const QList<Row>& mine, const QList<Row>& theirs)
{
    return mergeListChange(base, mine, theirs, [](const Row& row) -> const Row& { return row; });
}

// The lock of a list several copies write, held from reading what the others left to writing it.
// Its file is in the user's runtime folder, named after the list (a file's absolute path, or a
// stored value's name), so that no list gets a file beside it. Without a runtime folder, or when
// another copy holds it past the wait (a copy stopped in a debugger), the list is read and
// written without it: this copy's change is not given up for it.
class SharedListLock
{
public:
    explicit SharedListLock(const QString& listName, int waitMs = 2000);
    SharedListLock(const SharedListLock&) = delete;
    SharedListLock& operator=(const SharedListLock&) = delete;
    bool isHeld() const { return m_held; }

    // The lock file of the list; empty without a runtime folder.
    static QString lockPath(const QString& listName);

private:
    FileLock m_lock;
    bool m_held = false;
};

} // namespace orv::os
