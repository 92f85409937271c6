#include "VideoSearch.h"

void LoadVideoSearch()
{
}
