#pragma once

// The tag reader the program uses in place of an XML parser.

#include <QString>

// The text between the first "<tag>" at or after position and the first "</tag>" at or after
// that same position; position then stands just past the closing tag. Empty, with position
// unchanged, when either tag is missing, the closing one comes first, or position lies outside
// the text. The search is exact and case-sensitive; an empty element also gives an empty text.
QString ExtractXmlTag(const QString& text, const QString& tag, int& position);
