#pragma once

#include <QString>

namespace orv::toolkit {

// Menu entries, buttons and tabs read their text with mnemonics: an "&" underlines the letter
// after it and makes Alt and that letter a key. Text from a page, a file or the user (a title,
// a name, an address) goes in through literalCaption, so that it shows as it stands: every "&"
// doubled, and a TAB, which would start a menu entry's key column, as a blank.
QString literalCaption(const QString& text);

// What a text with mnemonics shows: "&&" as one "&", a mnemonic's "&" left out.
QString shownText(const QString& caption);

} // namespace orv::toolkit
