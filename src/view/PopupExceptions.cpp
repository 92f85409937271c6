#include "PopupExceptions.h"

QStringList g_PopupExceptions;

void LoadPopupExceptions()
{
}
