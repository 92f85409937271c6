#include "PhishingLookup.h"

int LookupPhishingCache(const QString&)
{
    return 0;
}

int CheckUrlOnline(const QString&)
{
    return 0;
}
