#pragma once

// The web engine has no FTP: no tab can show an ftp: address. An ftp: address the user chose
// (clicked, typed, opened in a new tab, handed over) goes the way of Save Target As instead; one
// nobody chose (a page's script, a saved session) is left alone.

#include <QString>

class QWidget;

// The address is an ftp: one.
bool IsFtpAddress(const QString& address);

// Takes an ftp: address the user chose: a file goes to the Download Manager's queue while the
// manager is in use; a folder, or any address while it is not, is explained in a message box
// over the owner. The address's password is shown nowhere.
void TakeFtpAddress(QWidget* owner, const QString& address);

// The address is of a kind neither the engine nor, while it is off, the Download Manager fetches:
// the user is told so in a message box over the owner, without the address's password.
void TellAddressCannotBeFetched(QWidget* owner, const QString& address);
