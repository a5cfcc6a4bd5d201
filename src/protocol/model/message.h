/*
 * Gives every message its own struct, which ties a wire name to a typed payload, and joins the
 * structs in the variant `Message`. Code that handles a message visits the variant, so the
 * alternative held decides both the name and the payload type. The structs sit in `msg` so that a
 * case may share its name with the record it carries. A new message needs a struct, a place in the
 * variant and a new count in the assertion below it.
 */
#pragma once

#include "protocol/json/codec.h"
#include "protocol/model/control_command.h"
#include "protocol/model/control_records.h"
#include "protocol/model/extras_records.h"
#include "protocol/model/file_records.h"
#include "protocol/model/media_records.h"
#include "protocol/model/music_command.h"
#include "protocol/model/status_records.h"

#include <QMap>

#include <variant>

// Everything a tablet link carries: 18 cases the tablet sends, 29 the helper sends.
// The case order is the wire's; readers accept every case, whichever side sends it.

namespace kest {
namespace msg {

// As the first alternative of the variant, this is what a default-constructed Message holds, with
// an empty device.
struct Hello {
    QString device;
    KEST_CASE(Hello, "hello", device)
};
// AppInfo brings its PNG icon along, so this message grows with the number of applications.
struct AppList {
    QList<AppInfo> apps;
    KEST_CASE(AppList, "appList", apps)
};
struct OpenApp {
    QString bundleID;
    KEST_CASE(OpenApp, "openApp", bundleID)
};
// `ok` starts as false, so a result nobody filled in reads as a failure.
struct Result {
    bool ok = false;
    std::optional<QString> reason;
    KEST_CASE(Result, "result", ok, reason)
};
// Carries identifiers only; names and icons come from the AppInfo with the same bundleID.
struct RunningApps {
    QList<QString> bundleIDs;
    KEST_CASE(RunningApps, "runningApps", bundleIDs)
};
// QMap holds one score per key and iterates in key order, whatever the order of insertion.
struct Usage {
    QMap<QString, qint64> scores;
    KEST_CASE(Usage, "usage", scores)
};
struct Status {
    MacStatus value;
    KEST_CASE_UNLABELED(Status, "status", value)
};
struct Storage {
    QList<Volume> volumes;
    KEST_CASE(Storage, "storage", volumes)
};
struct Wallpaper {
    QByteArray jpeg;
    KEST_CASE(Wallpaper, "wallpaper", jpeg)
};
struct Batteries {
    QList<Battery> value;
    KEST_CASE_UNLABELED(Batteries, "batteries", value)
};
struct Calendar {
    QList<CalEvent> value;
    KEST_CASE_UNLABELED(Calendar, "calendar", value)
};
struct Controls {
    ControlState value;
    KEST_CASE_UNLABELED(Controls, "controls", value)
};
// MusicCommand has a case named "control" too; the two stay apart because that one travels inside
// a `music` message.
struct Control {
    ControlCommand value;
    KEST_CASE_UNLABELED(Control, "control", value)
};
struct Bookmarks {
    QList<Bookmark> value;
    KEST_CASE_UNLABELED(Bookmarks, "bookmarks", value)
};
struct BookmarkSource {
    // The qualification is needed: inside this struct the bare name means the struct itself, which
    // cannot contain itself.
    kest::BookmarkSource value;
    KEST_CASE_UNLABELED(BookmarkSource, "bookmarkSource", value)
};
// An absent value and an empty string are different values here.
struct ImportBookmarks {
    std::optional<QString> value;
    KEST_CASE_UNLABELED(ImportBookmarks, "importBookmarks", value)
};
struct OpenURL {
    QString value;
    KEST_CASE_UNLABELED(OpenURL, "openURL", value)
};
struct Desktop {
    QList<DesktopItem> value;
    KEST_CASE_UNLABELED(Desktop, "desktop", value)
};
struct OpenPath {
    QString value;
    KEST_CASE_UNLABELED(OpenPath, "openPath", value)
};
struct RevealPath {
    QString value;
    KEST_CASE_UNLABELED(RevealPath, "revealPath", value)
};
struct ListFolder {
    QString value;
    KEST_CASE_UNLABELED(ListFolder, "listFolder", value)
};
// The path travels with the items, so a listing can be matched to its folder without relying on
// message order.
struct Folder {
    QString path;
    QList<DesktopItem> items;
    KEST_CASE(Folder, "folder", path, items)
};
struct Thumbnails {
    QList<QString> value;
    KEST_CASE_UNLABELED(Thumbnails, "thumbnails", value)
};
// Holds one picture, so pictures for three paths take three of these messages.
struct Thumbnail {
    QString path;
    QByteArray png;
    KEST_CASE(Thumbnail, "thumbnail", path, png)
};
struct Preview {
    QString value;
    KEST_CASE_UNLABELED(Preview, "preview", value)
};
// Offset and length are 64-bit, so positions past 2 GiB fit: 3 GiB is 3221225472, too large for a
// qint32.
struct ReadRange {
    QString path;
    qint64 offset = 0;
    qint64 length = 0;
    KEST_CASE(ReadRange, "readRange", path, offset, length)
};
struct FetchChunk {
    QString id;
    qint64 offset = 0;
    qint64 length = 0;
    KEST_CASE(FetchChunk, "fetchChunk", id, offset, length)
};
// No length is sent, as the data gives it: offset 65536 with 1000 bytes is followed by offset
// 66536.
struct Chunk {
    QString id;
    qint64 offset = 0;
    QByteArray data;
    KEST_CASE(Chunk, "chunk", id, offset, data)
};
// Like `Chunk`, but keyed by path instead of id.
struct RangeData {
    QString path;
    qint64 offset = 0;
    QByteArray data;
    KEST_CASE(RangeData, "rangeData", path, offset, data)
};
struct PreviewData {
    kest::PreviewData value;
    KEST_CASE_UNLABELED(PreviewData, "previewData", value)
};
struct Extras {
    kest::Extras value;
    KEST_CASE_UNLABELED(Extras, "extras", value)
};
struct Quit {
    // Matches pid_t on macOS, a signed 32-bit integer.
    qint32 pid = 0;
    KEST_CASE(Quit, "quit", pid)
};
struct NowPlaying {
    // Absence is distinct from a record whose texts are empty.
    std::optional<kest::NowPlaying> value;
    KEST_CASE_UNLABELED(NowPlaying, "nowPlaying", value)
};
struct Media {
    QString value;
    KEST_CASE_UNLABELED(Media, "media", value)
};
// A variant within the variant: a seek to 42.5 seconds is a Message holding `Music`, which holds
// music::Seek with 42.5. caseName gives "music" for it, not "seek".
struct Music {
    MusicCommand value;
    KEST_CASE_UNLABELED(Music, "music", value)
};
// Has the same payload type as `NowPlaying`, so only the case tells a receiver which of the two
// arrived.
struct MusicApp {
    std::optional<kest::NowPlaying> value;
    KEST_CASE_UNLABELED(MusicApp, "musicApp", value)
};
struct MusicPlaylists {
    QList<MusicPlaylist> value;
    KEST_CASE_UNLABELED(MusicPlaylists, "musicPlaylists", value)
};
struct MusicTracks {
    QString playlist;
    QList<MusicTrack> tracks;
    KEST_CASE(MusicTracks, "musicTracks", playlist, tracks)
};
struct MusicArtwork {
    QString playlist;
    QByteArray jpeg;
    KEST_CASE(MusicArtwork, "musicArtwork", playlist, jpeg)
};
struct MusicAlbums {
    QList<MusicAlbum> value;
    KEST_CASE_UNLABELED(MusicAlbums, "musicAlbums", value)
};
// Shares its payload type with `Desktop` and `Downloads`; the case alone says which list this is.
struct RecentFiles {
    QList<DesktopItem> value;
    KEST_CASE_UNLABELED(RecentFiles, "recentFiles", value)
};
struct Downloads {
    QList<DesktopItem> value;
    KEST_CASE_UNLABELED(Downloads, "downloads", value)
};
struct Clipboard {
    Clip value;
    KEST_CASE_UNLABELED(Clipboard, "clipboard", value)
};
// Same payload as `Clipboard`, kept as a separate case so that a request to set is not taken for a
// report.
struct SetClipboard {
    Clip value;
    KEST_CASE_UNLABELED(SetClipboard, "setClipboard", value)
};
struct Want {
    QList<QString> value;
    KEST_CASE_UNLABELED(Want, "want", value)
};
// Has no fields, so the case name is the whole content.
struct Ping {
    KEST_CASE_EMPTY(Ping, "ping")
};
struct Pong {
    KEST_CASE_EMPTY(Pong, "pong")
};

} // namespace msg

using Message = std::variant<
    msg::Hello, msg::AppList, msg::OpenApp, msg::Result, msg::RunningApps, msg::Usage, msg::Status,
    msg::Storage, msg::Wallpaper, msg::Batteries, msg::Calendar, msg::Controls, msg::Control,
    msg::Bookmarks, msg::BookmarkSource, msg::ImportBookmarks, msg::OpenURL, msg::Desktop,
    msg::OpenPath, msg::RevealPath, msg::ListFolder, msg::Folder, msg::Thumbnails, msg::Thumbnail,
    msg::Preview, msg::ReadRange, msg::FetchChunk, msg::Chunk, msg::RangeData, msg::PreviewData,
    msg::Extras, msg::Quit, msg::NowPlaying, msg::Media, msg::Music, msg::MusicApp,
    msg::MusicPlaylists, msg::MusicTracks, msg::MusicArtwork, msg::MusicAlbums, msg::RecentFiles,
    msg::Downloads, msg::Clipboard, msg::SetClipboard, msg::Want, msg::Ping, msg::Pong>;

// Stops the build when a case is added or dropped without updating the count (18 + 29 = 47). It
// does not notice a changed order.
static_assert(std::variant_size_v<Message> == 47);

} // namespace kest

// The codec of the whole message set is instantiated once, in message.cpp: every other
// file that writes, reads or compares messages links to it instead of compiling its own.
extern template struct kest::json::Codec<kest::Message>;

namespace kest {

// The name of a message's case, as it stands on the wire.
const char *caseName(const Message &m);

} // namespace kest
