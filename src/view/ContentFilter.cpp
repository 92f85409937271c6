#include "ContentFilter.h"

QStringList g_UrlFilterList;

void LoadUrlFilterList()
{
}
