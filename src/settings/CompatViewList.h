#pragma once

// The system browser's Compatibility View list of sites, kept in its own binary layout in the
// value "UserFilter", so that both share one list. The engine has no compatibility mode: the list
// is kept and edited, but it changes nothing in how pages render.
//
// Registry failures are silent: a missing key or value reads as an empty list. Add and Remove make
// the current user's key when it is missing (no system browser makes it here); the machine's key
// is written only where it exists. A stored value that cannot be read whole (larger than the read
// buffer) is never rewritten by Add or Remove, and a list whose value would exceed the limit is
// not written, so no stored list is ever replaced by a shorter one.

#include "platform/Win32Types.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The list in blob order.
QStringList LoadCompatViewList();
BOOL IsCompatViewSite(QString address);
void AddCompatViewSite(QString address);
void RemoveCompatViewSite(QString address);
// Empties the current user's list; a missing value is not created.
void ClearCompatViewList();
// The address without "http://", "https://", "www." and "WWW." anywhere, cut before its first "/".
QString GetCompatViewDomain(QString address);

namespace CompatViewBlob {

// Bytes read from the value at most, and the largest value written.
inline constexpr DWORD BufferSize = 10240;
inline constexpr int MaxEntries = 1000;

// Entries from the bytes read; an entry cut off by the end of the data ends the list.
QStringList parse(const QByteArray& data);
// The value's bytes; empty when the list does not fit in BufferSize.
QByteArray build(const QStringList& domains);

} // namespace CompatViewBlob
