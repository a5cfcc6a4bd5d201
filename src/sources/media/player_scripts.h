#pragma once

#include <QString>

namespace kest {

// The texts of the scripts that read the players. Lines are joined with line feeds, with no
// line feed after the last; every value put into a script goes in as an escaped literal.
namespace playerScripts {

// Music's whole state in 11 lines: title, artist, album, player state, position, duration,
// shuffle, repeat, volume, playlist and track identifiers.
QString musicState();
// A player's state in 6 lines (title, artist, album, player state, position, duration), or
// empty text while it is stopped.
QString playerState(const QString &application);
// The title and address of the first tab, in window and tab order, whose address holds the
// watch-page fragment; empty text when there is none.
QString videoTab(const QString &watchFragment);
// Runs `javaScript` in that same tab and answers its result as text.
QString javaScriptInVideoTab(const QString &watchFragment, const QString &javaScript);
// The raw picture data of Music's current track.
QString musicArtwork();
// The address of Spotify's current cover.
QString spotifyArtworkAddress();

// Page JavaScript: "0" or "1" (paused or playing), the current time and the duration, all
// joined by "|"; empty text when the page has no video element.
QString videoElementState();

} // namespace playerScripts

} // namespace kest
