#include "UrlFilterMatcher.h"

#include "ContentFilter.h"

#include <QThreadPool>

#include <algorithm>
#include <string_view>

namespace {

int better(int a, int b)
{
    if (a < 0)
        return b;
    if (b < 0)
        return a;
    return std::min(a, b);
}

} // namespace

UrlFilterMatcher::UrlFilterMatcher(const QStringList& entries)
{
    // The trie from the entries in sorted order: a node's children then come one after the
    // other while it is on the current path, so its edges are known, in character order, when
    // the path leaves it and go into the edge array in one piece. No hashing, one pass.
    std::vector<int> order;
    order.reserve(size_t(entries.size()));
    for (int index = 0; index < entries.size(); ++index) {
        if (!entries.at(index).isEmpty())
            order.push_back(index);
    }
    auto view = [&](int index) {
        const QString& text = entries.at(index);
        return std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return view(a) < view(b); });

    std::vector<int> own(1, -1);
    m_nodes.assign(1, Node());
    std::vector<int> path(1, 0);               // the node at each depth of the current path
    std::vector<std::vector<Edge>> pending(1);  // the edges found so far of each node on it
    auto finish = [&](size_t depth) {
        Node& node = m_nodes[size_t(path[depth])];
        node.firstEdge = int(m_edges.size());
        node.edgeCount = int(pending[depth].size());
        m_edges.insert(m_edges.end(), pending[depth].begin(), pending[depth].end());
        pending[depth].clear();
    };
    std::u16string_view previous;
    for (int index : order) {
        const std::u16string_view text = view(index);
        size_t common = 0;
        while (common < previous.size() && common < text.size() && previous[common] == text[common])
            ++common;
        for (size_t depth = path.size() - 1; depth > common; --depth)
            finish(depth);
        path.resize(common + 1);
        pending.resize(std::max(pending.size(), text.size() + 1));
        for (size_t k = common; k < text.size(); ++k) {
            const int node = int(m_nodes.size());
            m_nodes.push_back(Node());
            own.push_back(-1);
            pending[k].push_back({text[k], node});
            path.push_back(node);
        }
        int& mark = own[size_t(path.back())];
        if (mark < 0 || index < mark)
            mark = index;
        previous = text;
    }
    for (size_t depth = path.size(); depth-- > 0;)
        finish(depth);

    m_rootNext.assign(0x10000, 0);
    const Node& root = m_nodes[0];
    for (int e = root.firstEdge; e < root.firstEdge + root.edgeCount; ++e)
        m_rootNext[m_edges[size_t(e)].ch] = m_edges[size_t(e)].target;

    // Fail links breadth first: a node's link is known before its children's.
    m_nodes[0].best = own[0];
    std::vector<int> queue;
    queue.reserve(m_nodes.size());
    queue.push_back(0);
    for (size_t head = 0; head < queue.size(); ++head) {
        const int parent = queue[head];
        const Node parentNode = m_nodes[size_t(parent)];
        for (int e = parentNode.firstEdge; e < parentNode.firstEdge + parentNode.edgeCount; ++e) {
            const Edge edge = m_edges[size_t(e)];
            int fail = 0;
            if (parent != 0) {
                int f = parentNode.fail;
                while (f != 0 && Next(f, edge.ch) < 0)
                    f = m_nodes[size_t(f)].fail;
                const int step = Next(f, edge.ch);
                fail = step > 0 ? step : 0;
            }
            Node& child = m_nodes[size_t(edge.target)];
            child.fail = fail;
            child.best = better(own[size_t(edge.target)], m_nodes[size_t(fail)].best);
            queue.push_back(edge.target);
        }
    }
}

int UrlFilterMatcher::Next(int node, char16_t ch) const
{
    if (node == 0)
        return m_rootNext.empty() ? -1 : (m_rootNext[ch] > 0 ? m_rootNext[ch] : -1);
    const Node& n = m_nodes[size_t(node)];
    const auto first = m_edges.begin() + n.firstEdge;
    const auto last = first + n.edgeCount;
    const auto it = std::lower_bound(first, last, ch, [](const Edge& e, char16_t c) { return e.ch < c; });
    return it != last && it->ch == ch ? it->target : -1;
}

int UrlFilterMatcher::FirstMatch(QStringView address) const
{
    if (IsEmpty())
        return -1;
    int state = 0;
    int result = -1;
    for (const QChar c : address) {
        const char16_t ch = c.unicode();
        int next = Next(state, ch);
        while (next < 0 && state != 0) {
            state = m_nodes[size_t(state)].fail;
            next = Next(state, ch);
        }
        state = next < 0 ? 0 : next;
        const int best = m_nodes[size_t(state)].best;
        if (best >= 0) {
            result = better(result, best);
            if (result == 0)
                break;
        }
    }
    return result;
}

UrlFilterMatcherSwaps& UrlFilterMatcherSwaps::instance()
{
    static UrlFilterMatcherSwaps swaps;
    return swaps;
}

// The matcher in force, the list it was asked for, and the latest list sent to be built.
class UrlFilterMatcherStore
{
public:
    static UrlFilterMatcherStore& instance()
    {
        static UrlFilterMatcherStore store;
        return store;
    }

    std::shared_ptr<const UrlFilterMatcher> current()
    {
        // The list shares its data with the copy kept here until someone changes it: a change
        // detaches it, so its data pointer moves.
        if (!m_asked || g_UrlFilterList.constData() != m_requested.constData()
            || g_UrlFilterList.size() != m_requested.size())
            request(g_UrlFilterList);
        return m_matcher;
    }

private:
    void request(const QStringList& list)
    {
        m_asked = true;
        m_requested = list;
        const quint64 generation = ++m_generation;
        qsizetype chars = 0;
        for (const QString& entry : list)
            chars += entry.size();
        if (chars <= kUrlFilterBuildAtOnceChars) {
            m_matcher = std::make_shared<const UrlFilterMatcher>(list);
            return;
        }
        UrlFilterMatcherSwaps& swaps = UrlFilterMatcherSwaps::instance();
        ++swaps.m_building;
        QThreadPool::globalInstance()->start([list, generation] {
            auto built = std::make_shared<const UrlFilterMatcher>(list);
            QMetaObject::invokeMethod(&UrlFilterMatcherSwaps::instance(), [built, generation] {
                UrlFilterMatcherStore& store = instance();
                UrlFilterMatcherSwaps& swaps = UrlFilterMatcherSwaps::instance();
                --swaps.m_building;
                // A list changed again meanwhile has its own build (or is in force already).
                if (generation != store.m_generation)
                    return;
                store.m_matcher = built;
                emit swaps.swapped();
            }, Qt::QueuedConnection);
        });
    }

    std::shared_ptr<const UrlFilterMatcher> m_matcher = std::make_shared<const UrlFilterMatcher>();
    QStringList m_requested;
    quint64 m_generation = 0;
    bool m_asked = false;
};

std::shared_ptr<const UrlFilterMatcher> CurrentUrlFilterMatcher()
{
    return UrlFilterMatcherStore::instance().current();
}
