#include "UrlFilterMatcher.h"

#include "ContentFilter.h"

#include <algorithm>
#include <unordered_map>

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
    // The trie, its edges keyed by (node, character) while it grows.
    std::unordered_map<quint64, int> children;
    std::vector<int> own(1, -1);
    for (int index = 0; index < entries.size(); ++index) {
        const QString& entry = entries.at(index);
        if (entry.isEmpty())
            continue;
        int node = 0;
        for (const QChar c : entry) {
            const quint64 key = (quint64(node) << 16) | c.unicode();
            auto [it, inserted] = children.try_emplace(key, int(own.size()));
            if (inserted)
                own.push_back(-1);
            node = it->second;
        }
        if (own[size_t(node)] < 0)
            own[size_t(node)] = index;
    }

    m_nodes.assign(own.size(), Node());
    m_edges.reserve(children.size());
    struct Flat { int node; char16_t ch; int target; };
    std::vector<Flat> flat;
    flat.reserve(children.size());
    for (const auto& [key, target] : children)
        flat.push_back({int(key >> 16), char16_t(key & 0xFFFF), target});
    children.clear();
    std::sort(flat.begin(), flat.end(), [](const Flat& a, const Flat& b) {
        return a.node != b.node ? a.node < b.node : a.ch < b.ch;
    });
    for (const Flat& item : flat) {
        Node& node = m_nodes[size_t(item.node)];
        if (node.edgeCount == 0)
            node.firstEdge = int(m_edges.size());
        ++node.edgeCount;
        m_edges.push_back({item.ch, item.target});
    }
    flat.clear();
    flat.shrink_to_fit();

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

const UrlFilterMatcher& CurrentUrlFilterMatcher()
{
    // The list shares its data with this copy until someone changes it: a change detaches it,
    // so its data pointer moves and the automaton is built again.
    static QStringList built;
    static UrlFilterMatcher matcher;
    static bool ready = false;
    if (!ready || g_UrlFilterList.constData() != built.constData() || g_UrlFilterList.size() != built.size()) {
        built = g_UrlFilterList;
        matcher = UrlFilterMatcher(built);
        ready = true;
    }
    return matcher;
}
