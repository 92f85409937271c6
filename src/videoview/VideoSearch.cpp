#include "VideoSearch.h"

namespace {
QStringList g_categoryNames;
}

void LoadVideoSearch()
{
}

QStringList VideoCategoryNames()
{
    QStringList names;
    for (const QString& name : std::as_const(g_categoryNames)) {
        if (name.isEmpty() || names.size() == 100)
            break;
        names << name;
    }
    return names;
}

void SetVideoCategoryNames(const QStringList& names)
{
    g_categoryNames = names;
}
