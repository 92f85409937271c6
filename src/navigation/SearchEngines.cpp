#include "SearchEngines.h"

void LoadQuickSearch()
{
}

void SaveQuickSearch()
{
}
