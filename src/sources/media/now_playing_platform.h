#pragma once

#include "protocol/json/date.h"
#include "sources/media/artwork_downloader.h"
#include "sources/media/music_library_store.h"
#include "sources/media/script_runner.h"
#include "sources/media/spotify_player.h"
#include "sources/media/unavailable_script_runner.h"
#include "sources/media/video_page_settings.h"

#include <chrono>
#include <functional>
#include <memory>

namespace kest {

class Workspace;

// The source's periods and follow-up delays.
struct NowPlayingTimings {
    std::chrono::milliseconds refresh{10'000};
    std::chrono::milliseconds watch{4'000};
    // After a media button, and after a music command that changes what plays.
    std::chrono::milliseconds afterMedia{400};
    std::chrono::milliseconds afterMusic{300};
};

// What the now-playing source reads and drives, chosen at construction: the Linux services
// for the helper, fakes in tests.
struct NowPlayingPlatform {
    // Music and the browser's video page (not available on Linux).
    std::shared_ptr<ScriptRunner> scripts = std::make_shared<UnavailableScriptRunner>();
    // The streaming player; none: it never runs. Made on the main thread.
    std::shared_ptr<SpotifyPlayer> spotify;
    // The running applications; none: nothing runs.
    std::shared_ptr<Workspace> workspace;
    std::function<std::unique_ptr<MusicLibraryStore>()> libraryStore = [] {
        return std::make_unique<UnavailableMusicLibraryStore>();
    };
    // Cover downloads; the source runs them on its own (main) thread.
    ArtworkDownloader::Options artwork;
    VideoPageSettings video;
    std::function<Date()> clock = &Date::now;
    NowPlayingTimings timings;
};

} // namespace kest
