#include "SearchEngines.h"

void LoadQuickSearch()
{
}

void SaveQuickSearch()
{
}

QList<AddressSearchEngine> AddressSearchEngines()
{
    return {};
}
