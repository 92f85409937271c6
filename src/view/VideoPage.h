#pragma once

// The page videos of a tab and the generated video page of Video View: recognising the video of
// a watch page, its player markup, the table of all videos and the page around them. Outside
// text (titles) is HTML-escaped here; the page itself is written by one script run that gets its
// inputs JSON-encoded.

#include <QString>
#include <QStringList>

#include <functional>

// The text between the first start marker and the end marker searched from one character after
// it; empty when either is missing or the start marker is empty.
QString ExtractBetween(const QString& text, const QString& start, const QString& end);

// The leading run of letters, digits, "-" and "_" of an id: what may go into a player address.
QString SafeVideoId(const QString& id);

// Player markup of the two services for a (safe) id.
QString FirstServiceSnippet(const QString& id);
QString SecondServiceSnippet(const QString& id);

// The embed snippets of a page: `tabAddress` is the document's address, `pageAddress` the page's
// own; `fetch` gives the text of an address (empty on failure). Zero or one snippet.
QStringList ExtractVideoSnippets(const QString& tabAddress, const QString& pageAddress,
                                 const std::function<QString(const QString&)>& fetch);

// The table of all videos: two per row, each with its caption "Video #n".
QString BuildVideoTableMarkup(const QStringList& snippets);

// The main window's caption while Video View shows no chosen video.
QString VideoWelcomeCaption();

// The frame page written into an empty body.
QString VideoFramePage();
// The body content around a video area (`markup`, a snippet or the table, or empty for the
// filler) with the caption; `captionTitle` is plain text and is escaped here.
QString VideoContentPage(const QString& markup, const QString& captionTitle);

// The script body that writes the page: its arguments are the frame page, the content page,
// the title to set (or null to leave the title) ; it returns {blank, title}.
QString VideoPageScript();

// Remove Noise works on this address: it holds, ignoring case, the first service's watch-page
// path or the second service's host.
bool IsRemoveNoiseAddress(const QString& address);

// Hosts of the two recognised services.
extern const char* const kFirstVideoHost;     // "youtube.com"
extern const char* const kSecondVideoHost;    // with "www."
extern const char* const kSecondVideoDomain;  // without "www."
