#pragma once

// Hiding Flash content in a page: the script that the view runs in its page when Flash content
// is switched off.

#include <QString>

// Script that hides, in the document and in every frame it can reach (same-origin frames),
// each OBJECT whose class id is Flash's and each EMBED whose source ends in ".swf" (ignoring
// case): visibility hidden, width and height 0. Frames of other sites are skipped.
QString HideFlashScript();
