#pragma once

// The helper's preference keys, each in one place.
namespace kest::prefkey {

inline constexpr char pairingCode[] = "pairingCode";         // text; read, never written
inline constexpr char usage[] = "usage";                     // map: bundle id -> day -> count
inline constexpr char updateNotified[] = "updateNotified";   // text: last version announced
inline constexpr char bookmarkBrowser[] = "bookmarkBrowser"; // "safari", "chrome" or absent
inline constexpr char setupDone[] = "setupDone";             // flag
inline constexpr char setupStarted[] = "setupStarted";       // flag
inline constexpr char loginItemWritten[] = "loginItemWritten"; // flag: the autostart entry was written once
inline constexpr char appTime[] = "appTime";                 // map: day -> bundle id -> seconds
inline constexpr char outages[] = "outages";                 // bytes: JSON array of outages
inline constexpr char nasHost[] = "nasHost";                 // text: addresses separated by ","
inline constexpr char nasUser[] = "nasUser";                 // text
inline constexpr char nasShareSizes[] = "nasShareSizes";     // map: share name -> bytes
inline constexpr char nasShareSizesAt[] = "nasShareSizesAt"; // date of the last measurement

} // namespace kest::prefkey
