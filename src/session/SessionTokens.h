#pragma once

// The text forms of the saved session: addresses and Video View marks, each followed by ";".

#include <QString>
#include <QStringList>

// An address as the session list stores it. A ";" becomes "%3B"; a "%3B" already in the address
// (also "%253B", "%25253B"...) gets one more "25" so that it reads back unchanged. Every other
// text is stored as it is, so lists written without this escape read the same.
QString EscapeSessionAddress(const QString& address);
QString UnescapeSessionAddress(const QString& stored);

// The tokens between the ";" of a list, empty ones left out.
QStringList SplitSessionTokens(const QString& list);

// A video-site catalogue file: the token ends in ".seq", whatever the case.
bool IsCatalogueToken(const QString& token);
