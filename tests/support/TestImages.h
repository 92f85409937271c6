#pragma once

#include <QByteArray>

namespace orvtest {

// A plain red image of the size, as a PNG file's bytes: a site icon or page image a server sends.
QByteArray redPng(int width, int height);

} // namespace orvtest
