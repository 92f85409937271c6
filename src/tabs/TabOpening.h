#pragma once

// Opening addresses in tabs: the one operation every subsystem uses to show a page, and the
// frame's helpers around it (the address boxes, navigating a given tab).

#include "navigation/AddressEntry.h"
#include "navigation/ComboBoxURL.h"
#include "commands/CommandIds.h"
#include "view/BrowserViewHost.h"
#include "platform/Win32Types.h"

#include <QIcon>
#include <QList>
#include <QString>

class COrvView;
class CMDIChildWnd;
class CWnd;
namespace orv::toolkit { class ComboBoxControl; }

// Opens the address in the active tab (reuse, when there is one) or a new tab, or goes home,
// or shows a blank page. The view of the tab, or null when no tab could be made.
COrvView* OpenUrlInTab(BOOL bReuse, const QString& address, BOOL bGoHome, BOOL bBlank, BOOL bActivate);

// OpenUrlInTab for a page the user chose (a favorite, a history entry, an address entered): the
// page takes the keyboard once it opens in the tab the user sees (COrvView::GiveKeyboardToNextPage).
COrvView* OpenChosenPage(BOOL bReuse, const QString& address, BOOL bActivate);

// Navigates the given tab; without one, opens the address in a new tab.
void NavigateInTab(CMDIChildWnd* pChild, const QString& address);

// Writes the address into both address boxes and the active page's icon onto the address icon.
// A box the user is typing in keeps the typing (CComboBoxURL::ShowPageAddress).
void SetAddressBarText(const QString& address, CWnd* pFrame);
// The same for the user's own choice of a page or a tab: it replaces the typing.
void ShowChosenAddress(const QString& address);
// The address of a page opened in the active tab: chosen by the user, or kept beside their typing
// when the page opened by itself.
void ShowOpenedAddress(const QString& address);
// The active tab's address again after the user's choice brought no page (CComboBoxURL::ShowAddressAgain).
void ShowAddressAgain(const QString& address);

// The address box (32776) and the Video View address box (57579) of the main frame's command
// bars, or null.
CComboBoxURL* GetAddressCombo();
CComboBoxURLVideo* GetVideoAddressCombo();

// Enter in an address box: opens what ResolveAddressEnter makes of the text in the active tab
// (or a new one), then the box remembers it (RememberEnteredAddress). False for an empty text.
// The box may be null.
bool OpenTypedAddress(const QString& typed, const QList<AddressSearchEngine>& engines, orv::toolkit::ComboBoxControl* box);

// A loaded page goes into the last-visited stores of both address boxes.
void AddAddressHistory(const QString& address, const QString& title, const QIcon& icon, const QString& iconFile);
// The site icon of an address both address boxes list, once its fetch has ended.
void SetAddressHistoryIcon(const QString& address, const QIcon& icon, const QString& iconFile);
