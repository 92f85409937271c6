#pragma once

// The content filter's match: an address is blocked when any entry of the list occurs in it,
// compared case-sensitively, the first entry in list order being the one that counts. A
// plain scan costs one substring search per entry and request; this matcher walks the
// address once over an automaton of all entries (Aho-Corasick), so a request costs the same
// with ten entries or a hundred thousand.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <vector>

class UrlFilterMatcher
{
public:
    UrlFilterMatcher() = default;
    // Empty entries are left out: they would match every address.
    explicit UrlFilterMatcher(const QStringList& entries);

    // List position of the first entry that occurs in the address; -1 when none does.
    int FirstMatch(QStringView address) const;
    bool IsEmpty() const { return m_nodes.size() <= 1; }

private:
    struct Node
    {
        int firstEdge = 0;
        int edgeCount = 0;
        int fail = 0;
        // Smallest list position of an entry that ends here, itself or through its fail links.
        int best = -1;
    };
    struct Edge
    {
        char16_t ch;
        int target;
    };

    int Next(int node, char16_t ch) const;

    std::vector<Node> m_nodes;
    std::vector<Edge> m_edges;
    // The root's edges by character, for the step taken most often.
    std::vector<int> m_rootNext;
};

// The matcher for the current g_UrlFilterList. A changed list is seen at the next call: a small
// one is built at once; a large one (seconds at 100k entries) is built on another thread and
// swapped in when it is ready, and until then the matcher of the list before goes on answering,
// so no request waits and the window never freezes. User-interface thread only, like the list.
std::shared_ptr<const UrlFilterMatcher> CurrentUrlFilterMatcher();
// Lists up to this many characters in all are built at once (well under 50 ms).
inline constexpr qsizetype kUrlFilterBuildAtOnceChars = 100000;

// Tells when a matcher built on the other thread has been swapped in.
class UrlFilterMatcherSwaps : public QObject
{
    Q_OBJECT
public:
    static UrlFilterMatcherSwaps& instance();
    // True while a changed list is being built; requests are matched with the list before.
    bool isBuilding() const { return m_building > 0; }

signals:
    void swapped();

private:
    friend class UrlFilterMatcherStore;
    int m_building = 0;
};
