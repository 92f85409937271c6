#pragma once

#include <QString>

namespace orv::toolkit {

// Menu entries, buttons and tabs read their text with mnemonics: an "&" underlines the letter
// after it and makes Alt and that letter a key. Text from a page, a file or the user (a title,
// a name, an address) goes in through literalCaption, so that it shows as it stands: every "&"
// doubled, and a TAB, which would start a menu entry's key column, as a blank.
QString literalCaption(const QString& text);

// A tooltip shows its text as markup when Qt takes it for rich text (Qt::mightBeRichText): a
// title such as "<font size=6>...<img src=...>" would draw large text and pictures from the disk
// in the program's own window. Text from a page, a feed, a file or the user goes into a tooltip
// through literalTip, so that it shows as it stands.
QString literalTip(const QString& text);

// What a text with mnemonics shows: "&&" as one "&", a mnemonic's "&" left out.
QString shownText(const QString& caption);

} // namespace orv::toolkit
