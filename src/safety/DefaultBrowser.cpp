/*
 * Reports to the start-up check that the program never became the default browser.
 */
#include "DefaultBrowser.h"

bool CheckDefaultBrowser()
{
    return false;
}
