#pragma once

// The markup of a feed's decoded text, made inert for the feed's page: text formatting,
// paragraphs, lists, links to http, https and mailto addresses and pictures from http and https
// are kept with a few harmless attributes; every other element is dropped (script, styles,
// frames, objects and forms with their content), as is every other attribute. The result is
// balanced, so a feed's text cannot reach into the page around it. One pass, linear in the text.

#include <QString>

QString InertFeedMarkup(const QString& text);
