/*
 * Checks what the source reads, when it sends, which covers it fetches and how it ends, over fakes
 * instead of real players. A typical test sets a reply in the script runner or the fake player,
 * sets the wanted keys or calls refresh, then calls settle, which returns once the worker has
 * finished what was queued and its messages have arrived. The outcome is read from the recorded
 * messages, the source's current and music records, and the fakes' counters. The rules tests call
 * plain functions, and the shutdown tests build their own source because they time its
 * destruction.
 */
#include "fakes/fake_music_library_store.h"
#include "fakes/fake_spotify_player.h"
#include "fakes/fake_workspace.h"
#include "fakes/recording_script_runner.h"
#include "sources/media/music_remote_scripts.h"
#include "sources/media/now_playing_rules.h"
#include "sources/media/now_playing_source.h"
#include "support/picture_server.h"
#include "sources/media/player_scripts.h"
#include "support/png_bytes.h"
#include "support/wait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace kest {
namespace {

using namespace std::chrono_literals;

// Artist and duration are fixed, so two readings differ only in what the caller passes. The time
// belongs with the position: it says when the playhead stood there, and the change rule needs
// both.
NowPlaying reading(const QString &app, bool playing, double position, double at, const QString &title = QStringLiteral("Song"))
{
    NowPlaying state;
    state.app = app;
    state.title = title;
    state.artist = QStringLiteral("Artist");
    state.playing = playing;
    state.position = position;
    state.duration = 300;
    state.at = Date{at};
    return state;
}

// The size of a JPEG artwork; empty when there is none.
QSize artworkSize(const std::optional<QByteArray> &jpeg)
{
    // Bytes that do not decode give a null image of 0x0, while no artwork gives an invalid QSize
    // of -1x-1, so a broken cover is not taken for an absent one.
    return jpeg ? QImage::fromData(*jpeg, "JPEG").size() : QSize();
}

// Music's 11-line reply.
QString musicReply(const QString &title, bool playing)
{
    // The order of the lines is what the reader goes by. The position has a decimal comma, and the
    // tests expect it to be read as 12.5.
    return QStringList{title, QStringLiteral("Band"), QStringLiteral("Record"), playing ? QStringLiteral("playing") : QStringLiteral("paused"),
                       QStringLiteral("12,5"), QStringLiteral("200"), QStringLiteral("false"), QStringLiteral("all"),
                       QStringLiteral("70"), QStringLiteral("P1"), QStringLiteral("T1")}
        .join(u'\n');
}

TEST(NowPlayingRules, ChangeNeedsANewTrackASettingOrAJumpOfMoreThanThreeSeconds)
{
    const NowPlaying playing = reading(QStringLiteral("Spotify"), true, 10, 1000);
    const NowPlaying paused = reading(QStringLiteral("Spotify"), false, 10, 1000);
    // Takes the record by value, so a case changes its own copy and the shared one stays as it
    // was.
    auto with = [](NowPlaying state, auto change) {
        change(state);
        return state;
    };
    // The position is held against where the previous record would be by now. Playing from 10 at
    // time 1000 gives 20 at 1010, so a reading of 20 is no change and 25 is 5 s off. A paused
    // record does not advance, so 13 against 10 is exactly 3 s, which is still allowed, and 13.5
    // is not.
    const struct {
        const char *what;
        std::optional<NowPlaying> latest, previous;
        bool changed;
    } cases[] = {
        {"both absent", std::nullopt, std::nullopt, false},
        {"one absent", playing, std::nullopt, true},
        {"the other absent", std::nullopt, playing, true},
        {"moving normally", reading(QStringLiteral("Spotify"), true, 20, 1010), playing, false},
        {"a seek", reading(QStringLiteral("Spotify"), true, 25, 1010), playing, true},
        {"paused, drifting 2 s", reading(QStringLiteral("Spotify"), false, 12, 1010), paused, false},
        {"paused, drifting exactly 3 s", reading(QStringLiteral("Spotify"), false, 13, 1010), paused, false},
        {"paused, drifting 3.5 s", reading(QStringLiteral("Spotify"), false, 13.5, 1010), paused, true},
        {"paused", reading(QStringLiteral("Spotify"), false, 10, 1000), playing, true},
        {"a new title", with(playing, [](NowPlaying &s) { s.title = QStringLiteral("Other"); }), playing, true},
        {"a volume", with(playing, [](NowPlaying &s) { s.volume = 5; }), playing, true},
        {"a track id", with(playing, [](NowPlaying &s) { s.trackID = QStringLiteral("A"); }), playing, true},
        {"another app, artist, album", with(playing, [](NowPlaying &s) {
             // With title, position and the rest equal, these four fields do not count as a
             // change, so a record that differs in them alone is not sent.
             s.app = QStringLiteral("Music");
             s.artist = s.album = QStringLiteral("x");
             s.duration = 1;
         }),
         playing, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(nowPlayingChanged(c.latest, c.previous), c.changed) << c.what;
}

TEST(NowPlayingRules, MediaVerbs)
{
    EXPECT_EQ(mediaButton(QStringLiteral("next")), MediaButton::next);
    EXPECT_EQ(mediaButton(QStringLiteral("previous")), MediaButton::previous);
    // A verb outside the named ones falls to playPause here, while the video page below has no
    // script for it.
    EXPECT_EQ(mediaButton(QStringLiteral("stop")), MediaButton::playPause);
    EXPECT_EQ(playerButtonScript(QStringLiteral("Spotify"), MediaButton::next),
              QStringLiteral(R"(tell application "Spotify" to next track)"));
    // The check for a video element matters: on a page without one the script does nothing instead
    // of throwing.
    EXPECT_EQ(videoPageJavaScript(QStringLiteral("playpause")),
              QStringLiteral("(()=>{const v=document.querySelector('video');if(v){v.paused?v.play():v.pause()}})()"));
    EXPECT_EQ(videoPageJavaScript(QStringLiteral("next")), QStringLiteral("document.querySelector('.ytp-next-button')?.click()"));
    // On a video page this goes back to the start of the same video, not to an earlier one.
    EXPECT_EQ(videoPageJavaScript(QStringLiteral("previous")),
              QStringLiteral("(()=>{const v=document.querySelector('video');if(v)v.currentTime=0})()"));
    // The empty result is what lets media() turn to Music for a verb the page does not know.
    EXPECT_FALSE(videoPageJavaScript(QStringLiteral("stop")));
}

// The source over fakes: Music and the video page scripted, the streaming player set by
// the test, a tablet connected; every message sent is recorded.
class NowPlayingSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Music and the browser count as running from the start. Tests that clear this list leave
        // the streaming player as the only one to answer a poll.
        workspace->running = {{QStringLiteral("com.apple.Music"), true}, {QStringLiteral("com.google.Chrome"), true}};
        NowPlayingPlatform platform;
        platform.scripts = scripts;
        platform.spotify = spotify;
        platform.workspace = workspace;
        platform.libraryStore = [] { return std::make_unique<FakeMusicLibraryStore>(); };
        // The second setting, the thumbnail host, is empty, so no cover is fetched for a video
        // item.
        platform.video = VideoPageSettings{QStringLiteral("video.test/watch"), QString()};
        // Timers out of the way; follow-ups at once.
        platform.timings = {1h, 1h, 0ms, 0ms};
        source = std::make_unique<NowPlayingSource>(platform);
        source->active = [] { return true; };
        source->send = [this](const Message &m) { sent.append(m); };
        // Linked last, when the callbacks are in place. No key is wanted yet, so this reads
        // nothing by itself.
        source->setLinked(true);
    }

    // Everything queued so far has run and its messages arrived: a playlists request goes
    // through the worker behind it, and its answer comes back behind theirs.
    void settle()
    {
        // The count is taken first because earlier answers may still be in the list. Each call
        // also leaves one playlists script in the runner's record, which a test that looks at the
        // whole record has to allow for.
        const qsizetype before = count<msg::MusicPlaylists>();
        source->musicCommand(music::Playlists{});
        // A failed assertion leaves only this helper, not the calling test, so a timeout here can
        // be followed by further failures there.
        ASSERT_TRUE(test::waitUntil([&] { return count<msg::MusicPlaylists>() > before; }));
        // The helper's own answer is taken out again, so that the list holds just the messages the
        // test caused.
        sent.removeLast();
    }

    template<class Case>
    qsizetype count() const
    {
        return std::count_if(sent.cbegin(), sent.cend(), [](const Message &m) { return std::holds_alternative<Case>(m); });
    }
    // An entry without a value is a message as well: it says that no player has anything to show.
    // The list is in the order of sending.
    QList<std::optional<NowPlaying>> nowPlayingSent() const
    {
        QList<std::optional<NowPlaying>> items;
        for (const Message &m : sent)
            if (const auto *item = std::get_if<msg::NowPlaying>(&m))
                items.append(item->value);
        return items;
    }
    // Compares whole script texts, so a script that differs in one character is not counted.
    qsizetype scriptsRun(const QString &script) const { return scripts->scripts().count(script); }

    // The fakes are shared with the platform, so a test can change an answer after the source has
    // been built. The worker reads them while the test's thread sets and counts.
    std::shared_ptr<RecordingScriptRunner> scripts = std::make_shared<RecordingScriptRunner>();
    std::shared_ptr<FakeSpotifyPlayer> spotify = std::make_shared<FakeSpotifyPlayer>();
    std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
    std::unique_ptr<NowPlayingSource> source;
    QList<Message> sent;
};

// Music comes before the streaming player. Paused Music gives way to a playing Spotify, but when
// both are paused Music is chosen.
TEST_F(NowPlayingSourceTest, ChoosesTheFirstPlayingPlayerElseTheFirst)
{
    scripts->answer(playerScripts::musicState(), musicReply(QStringLiteral("Hymn"), false));
    spotify->setReading(reading(QStringLiteral("Spotify"), true, 10, 1000));
    source->setWanted({QStringLiteral("nowPlaying")});
    settle();
    ASSERT_EQ(nowPlayingSent().size(), 1);
    EXPECT_EQ(source->current->app, QStringLiteral("Spotify"));
    ASSERT_TRUE(source->music);
    EXPECT_EQ(source->music->title, QStringLiteral("Hymn"));
    EXPECT_EQ(source->music->position, 12.5);
    // Music was read along the way, so its own record goes out too, although just nowPlaying is
    // wanted.
    EXPECT_EQ(count<msg::MusicApp>(), 1);

    spotify->setReading(reading(QStringLiteral("Spotify"), false, 10, 1000));
    source->refresh();
    settle();
    ASSERT_EQ(nowPlayingSent().size(), 2);
    EXPECT_EQ(source->current->app, QStringLiteral("Music"));
    EXPECT_EQ(source->current->title, QStringLiteral("Hymn"));

    // Music stopped, the streaming player gone: nowPlaying once with no record; musicApp
    // carries the stopped state.
    scripts->answer(playerScripts::musicState(), QStringLiteral("\n\n\nstopped\n0\n0\nfalse\noff\n70\n\n"));
    spotify->isRunning = false;
    source->refresh();
    // The second poll finds nothing again, and absent against absent is no change, so the count
    // goes from 2 to 3 and not to 4.
    source->refresh();
    settle();
    EXPECT_EQ(nowPlayingSent().size(), 3);
    EXPECT_FALSE(nowPlayingSent().last());
    ASSERT_TRUE(source->music);
    EXPECT_EQ(source->music->title, QString());
}

TEST_F(NowPlayingSourceTest, MusicAloneNeverAsksTheOtherPlayers)
{
    scripts->answer(playerScripts::musicState(), musicReply(QStringLiteral("Hymn"), false));
    spotify->setReading(reading(QStringLiteral("Spotify"), true, 10, 1000));
    source->setWanted({QStringLiteral("music")});
    settle();
    EXPECT_EQ(spotify->reads.load(), 0);
    for (const QString &script : scripts->scripts())
        EXPECT_FALSE(script.contains(QStringLiteral("Google Chrome")));
    // A nowPlaying record goes out even though that key is not wanted. It is chosen from Music
    // alone, so paused Music is current while the streaming player is playing.
    ASSERT_EQ(nowPlayingSent().size(), 1);
    EXPECT_EQ(source->current->app, QStringLiteral("Music"));

    // A key already wanted reads nothing at once; a newly added one does.
    const qsizetype reads = scriptsRun(playerScripts::musicState());
    source->setWanted({QStringLiteral("music")});
    settle();
    EXPECT_EQ(scriptsRun(playerScripts::musicState()), reads);
    source->setWanted({QStringLiteral("music"), QStringLiteral("nowPlaying")});
    settle();
    EXPECT_EQ(spotify->reads.load(), 1);
}

TEST_F(NowPlayingSourceTest, NothingIsReadWithoutATabletOrAWantedKey)
{
    // This key belongs to another source, so the refresh after it has nothing to read although a
    // tablet is there.
    source->setWanted({QStringLiteral("status")});
    source->refresh();
    // From here the keys are right but active says no. The callback is asked at the time of the
    // read, so changing it takes effect at once.
    source->active = [] { return false; };
    source->setWanted({QStringLiteral("nowPlaying"), QStringLiteral("music")});
    source->refresh();
    source->watchTick();
    settle();
    // The one script is that of settle(). A command from the remote runs whatever active says; it
    // is the polls that are held back.
    EXPECT_EQ(scripts->scripts(), QStringList{musicScripts::playlists()});
    EXPECT_EQ(spotify->reads.load(), 0);
}

// The 10 s refresh runs while "nowPlaying" or "music" is wanted, the 4 s watch while "music"
// is, both only while a tablet is linked: otherwise their bodies do nothing, and the timers
// would only wake the process. The wanted keys outlast the link.
TEST_F(NowPlayingSourceTest, TimersRunOnlyWhileLinkedAndTheirKeysAreWanted)
{
    // The timers are told apart by position alone: children are listed in the order they were
    // created, the 10 s refresh first and the 4 s watch second. A timer created before them, or a
    // third one, would upset the expected lists. Timers of nested objects are left out.
    auto running = [&] {
        QList<bool> active;
        for (const QTimer *timer : source->findChildren<QTimer *>(Qt::FindDirectChildrenOnly))
            active.append(timer->isActive());
        return active;
    };
    EXPECT_EQ(running(), (QList<bool>{false, false}));
    source->setWanted({QStringLiteral("nowPlaying"), QStringLiteral("net")});
    EXPECT_EQ(running(), (QList<bool>{true, false}));
    source->setWanted({QStringLiteral("music")});
    EXPECT_EQ(running(), (QList<bool>{true, true}));
    source->setLinked(false);
    EXPECT_EQ(running(), (QList<bool>{false, false}));
    EXPECT_EQ(source->wanted(), QSet<QString>{QStringLiteral("music")});
    // Keys set while unlinked are kept but start nothing. Linking then starts just the timer they
    // call for, here the refresh without the watch.
    source->setWanted({QStringLiteral("nowPlaying")});
    EXPECT_EQ(running(), (QList<bool>{false, false}));
    source->setLinked(true);
    EXPECT_EQ(running(), (QList<bool>{true, false}));
    source->setWanted({QStringLiteral("net")});
    EXPECT_EQ(running(), (QList<bool>{false, false}));
}

// A tablet linked after none was gets what plays now, read at once, not the record from
// when the last one left; a link that stays or drops reads nothing.
TEST_F(NowPlayingSourceTest, LinkingAgainReadsThePlayersAtOnce)
{
    spotify->setReading(reading(QStringLiteral("Spotify"), true, 10, 1000));
    source->setWanted({QStringLiteral("nowPlaying")});
    settle();
    ASSERT_EQ(spotify->reads.load(), 1);

    source->setLinked(false);
    // The player pauses while no tablet is linked. The source must not see it yet, so the number
    // of reads stays at 1 below.
    spotify->setReading(reading(QStringLiteral("Spotify"), false, 10, 1000));
    source->setLinked(false);
    settle();
    EXPECT_EQ(spotify->reads.load(), 1);

    source->setLinked(true);
    // It is the step from unlinked to linked that reads: the first call takes the count from 1 to
    // 2, and this one finds the link already up.
    source->setLinked(true);
    settle();
    EXPECT_EQ(spotify->reads.load(), 2);
    // The second record goes out because playing turned to paused; an unchanged reading would have
    // been read without being sent.
    ASSERT_EQ(nowPlayingSent().size(), 2);
    ASSERT_TRUE(nowPlayingSent().last());
    EXPECT_FALSE(nowPlayingSent().last()->playing);

    // Nothing wanted: nothing read.
    source->setWanted({});
    source->setLinked(false);
    source->setLinked(true);
    settle();
    EXPECT_EQ(spotify->reads.load(), 2);
}

TEST_F(NowPlayingSourceTest, SendsOnlyWhenThePlayheadDrifts)
{
    workspace->running.clear();
    source->setWanted({QStringLiteral("nowPlaying")});
    // Each step is held against the record sent last. The pause is sent for its state, at 20; then
    // 23.5 is 3.5 s away from that and is sent, and 25.5 is just 2 s away from 23.5.
    const struct {
        bool playing;
        double position, at;
        qsizetype sentAfter;
    } steps[] = {
        {true, 10, 1000, 1},   // first reading
        {true, 20, 1010, 1},   // moving normally
        {false, 20, 1010, 2},  // paused
        {false, 23.5, 1020, 3}, // 3.5 s drift while paused
        {false, 25.5, 1030, 3}, // 2 s drift
    };
    for (const auto &step : steps) {
        spotify->setReading(reading(QStringLiteral("Spotify"), step.playing, step.position, step.at));
        source->refresh();
        settle();
        EXPECT_EQ(nowPlayingSent().size(), step.sentAfter) << step.position;
    }
    // The record kept is the one sent, with its own time.
    EXPECT_EQ(source->current->at.seconds, 1020);
}

TEST_F(NowPlayingSourceTest, MediaPressesTheCurrentPlayersButton)
{
    source->media(QStringLiteral("playpause"));
    settle();
    EXPECT_TRUE(spotify->pressed().isEmpty()) << "nothing is current";

    workspace->running.clear();
    spotify->setReading(reading(QStringLiteral("Spotify"), true, 10, 1000));
    source->setWanted({QStringLiteral("nowPlaying")});
    settle();
    // The count is taken after the first poll has settled, so that the reads beyond it belong to
    // the two verbs.
    const int reads = spotify->reads.load();
    source->media(QStringLiteral("next"));
    source->media(QStringLiteral("stop"));
    settle();
    EXPECT_EQ(spotify->pressed(), (QList<MediaButton>{MediaButton::next, MediaButton::playPause}));
    // The polls that follow a press may be queued behind the request of settle(), so they have to
    // be waited for separately.
    ASSERT_TRUE(test::waitUntil([&] { return spotify->reads.load() >= reads + 2; })) << "read again after each";

    // A video item: its page for the three verbs, Music for any other.
    source->current = reading(QStringLiteral("YouTube"), true, 0, 1000);
    source->media(QStringLiteral("previous"));
    source->media(QStringLiteral("stop"));
    settle();
    const QStringList run = scripts->scripts();
    EXPECT_TRUE(run.contains(playerScripts::javaScriptInVideoTab(
        QStringLiteral("video.test/watch"), *videoPageJavaScript(QStringLiteral("previous")))));
    // With no page script for stop, the verb goes on to Music, where it becomes playpause as in
    // the rules above.
    EXPECT_TRUE(run.contains(QStringLiteral(R"(tell application "Music" to playpause)")));
}

TEST_F(NowPlayingSourceTest, PlayerCommandsOfTheRemoteReadAgain)
{
    workspace->running.clear();
    spotify->setReading(reading(QStringLiteral("Spotify"), true, 10, 1000));
    source->setWanted({QStringLiteral("nowPlaying")});
    settle();
    const int reads = spotify->reads.load();
    // Out of range on purpose: 150 has to reach the script as 100.
    source->musicCommand(music::Volume{150});
    // The poll comes after the command, so waiting for a higher count also means that the volume
    // script has already run.
    ASSERT_TRUE(test::waitUntil([&] { return spotify->reads.load() > reads; }));
    EXPECT_TRUE(scripts->scripts().contains(QStringLiteral(R"(tell application "Music" to set sound volume to 100)")));
}

TEST_F(NowPlayingSourceTest, AlbumCommandsAnswerFromTheEmptyCatalogue)
{
    source->musicCommand(music::RecentAlbums{});
    source->musicCommand(music::AlbumTracks{QStringLiteral("00000000000000AB")});
    // An album the catalogue does not hold plays nothing. The script count at the end shows that
    // this command reached no player.
    source->musicCommand(music::PlayAlbum{QStringLiteral("00000000000000AB"), std::nullopt, true});
    // Both answers are waited for by kind, so the test does not depend on which of them comes
    // first.
    ASSERT_TRUE(test::waitUntil([&] { return count<msg::MusicTracks>() == 1 && count<msg::MusicAlbums>() == 1; }));
    settle();
    const auto tracks = std::find_if(sent.cbegin(), sent.cend(), [](const Message &m) { return std::holds_alternative<msg::MusicTracks>(m); });
    // Album tracks travel in the same message as playlist tracks, and the prefix tells the
    // receiver which of the two was asked for.
    EXPECT_EQ(std::get<msg::MusicTracks>(*tracks).playlist, QStringLiteral("album:00000000000000AB"));
    EXPECT_TRUE(std::get<msg::MusicTracks>(*tracks).tracks.isEmpty());
    EXPECT_EQ(scripts->scripts().count(), 1) << "only the playlists request of settle()";
}

TEST_F(NowPlayingSourceTest, TheStreamingPlayersCoverIsFetchedOncePerItem)
{
    workspace->running.clear();
    test::PictureServer server;
    ASSERT_TRUE(server.start(test::PictureServer::Scheme::http));
    // Covers are scaled to fit 400 on the longer side: this one becomes 400x200, and the 300x600
    // file below becomes 200x400.
    server.serve(QStringLiteral("/wide.png"), test::redPng(2000, 1000));
    QTemporaryDir dir;
    const QString tallPath = dir.filePath(QStringLiteral("tall.png"));
    QFile tall(tallPath);
    ASSERT_TRUE(tall.open(QIODevice::WriteOnly));
    tall.write(test::redPng(300, 600));
    // Closed before the source reads it, so that the whole picture is on disk and not partly in
    // the write buffer.
    tall.close();
    const QUrl wide = server.address(QStringLiteral("/wide.png"));
    const QUrl missing = server.address(QStringLiteral("/missing.png"));
    const QUrl local = QUrl::fromLocalFile(tallPath);

    source->setWanted({QStringLiteral("nowPlaying")});
    // Each step a new title or a jump of the playhead, so that each is sent.
    const struct {
        const char *what;
        const char *title;
        QUrl art;
        QSize artwork;
        // The total the server has seen so far, not the requests of one step. A local file leaves
        // it at 1. The missing cover raises it to 2, and as the failure is remembered for title C,
        // the good address that follows is not asked for.
        qsizetype requests;
    } steps[] = {
        {"a web cover", "A", wide, {400, 200}, 1},
        {"the same item keeps its cover, whatever the address", "A", local, {400, 200}, 1},
        {"a local cover", "B", local, {200, 400}, 1},
        {"a cover that fails", "C", missing, {}, 2},
        {"is not tried again for the same item", "C", wide, {}, 2},
        {"a new item tries again", "D", wide, {400, 200}, 3},
        {"no address", "E", QUrl(), {}, 3},
    };
    double position = 0;
    for (const auto &step : steps) {
        // The time stays at 1000 while the position moves on by 10, so each step is a jump of more
        // than 3 s and is sent even when the title is the same.
        position += 10;
        spotify->setReading(reading(QStringLiteral("Spotify"), true, position, 1000, QString::fromUtf8(step.title)),
                            step.art);
        source->refresh();
        settle();
        ASSERT_TRUE(source->current) << step.what;
        EXPECT_EQ(source->current->title, QString::fromUtf8(step.title)) << step.what;
        EXPECT_EQ(artworkSize(source->current->artwork), step.artwork) << step.what;
        EXPECT_EQ(server.requestedPaths().size(), step.requests) << step.what;
    }
    EXPECT_EQ(nowPlayingSent().size(), std::size(steps));
}

TEST_F(NowPlayingSourceTest, MusicsCoverIsFetchedForEachOfItsTwoRecords)
{
    workspace->running = {{QStringLiteral("com.apple.Music"), true}};
    scripts->answer(playerScripts::musicState(), musicReply(QStringLiteral("Hymn"), true));
    // The runner gives back a text and raw bytes. The cover is made from the bytes; the text is
    // not a picture.
    scripts->answer(playerScripts::musicArtwork(), QStringLiteral("«data»"), test::redPng(2000, 1000));
    source->setWanted({QStringLiteral("nowPlaying"), QStringLiteral("music")});
    settle();
    ASSERT_TRUE(source->current && source->music);
    EXPECT_EQ(artworkSize(source->current->artwork), QSize(400, 200));
    EXPECT_EQ(artworkSize(source->music->artwork), QSize(400, 200));
    EXPECT_EQ(scriptsRun(playerScripts::musicArtwork()), 2) << "once for musicApp, once for nowPlaying";

    // Each record keeps its cover while its own key stays: Music's is title, artist and
    // album, the chosen item's app, title and artist.
    source->refresh();
    settle();
    EXPECT_EQ(scriptsRun(playerScripts::musicArtwork()), 2);
    scripts->answer(playerScripts::musicState(), musicReply(QStringLiteral("Hymn"), true).replace(QStringLiteral("Record"), QStringLiteral("Live")));
    source->refresh();
    settle();
    EXPECT_EQ(scriptsRun(playerScripts::musicArtwork()), 3) << "a new album: Music's record only";
}

// A cover that takes its time keeps the worker's other bodies waiting: nothing queued behind
// the poll runs inside it, and the records go out in the order read, each with its own cover.
TEST_F(NowPlayingSourceTest, APollWaitingForItsCoverRunsNothingQueuedBehindIt)
{
    workspace->running.clear();
    test::PictureServer server;
    ASSERT_TRUE(server.start(test::PictureServer::Scheme::http));
    server.serve(QStringLiteral("/first.png"), test::redPng(2000, 1000));
    server.serve(QStringLiteral("/second.png"), test::redPng(300, 600));
    // The server takes the request but keeps back the answer until release, which keeps the first
    // poll inside its download for as long as the test needs.
    server.hold(QStringLiteral("/first.png"));
    spotify->setReading(reading(QStringLiteral("Spotify"), true, 10, 1000, QStringLiteral("First")),
                        server.address(QStringLiteral("/first.png")));
    source->setWanted({QStringLiteral("nowPlaying")});
    // Once the path has been asked for, the poll is known to be inside its download, and whatever
    // is queued from here on is really behind it.
    ASSERT_TRUE(test::waitUntil([&] { return server.requestedPaths().contains(QStringLiteral("/first.png")); }));

    // The first poll has already read its record. Changing the player now shows that it still
    // sends First with its own cover and does not mix in the new reading.
    spotify->setReading(reading(QStringLiteral("Spotify"), true, 0, 1001, QStringLiteral("Second")),
                        server.address(QStringLiteral("/second.png")));
    source->musicCommand(music::Volume{50});
    source->refresh();
    // The wait is meant to run out, so a passing test spends the full 300 ms here. A volume script
    // or a second read would end it early.
    EXPECT_FALSE(test::waitUntil([&] { return !scripts->scripts().isEmpty() || spotify->reads.load() > 1; }, 300ms))
        << "a command and a poll ran while the first poll waited for its cover";
    server.release(QStringLiteral("/first.png"));
    ASSERT_TRUE(test::waitUntil([&] { return nowPlayingSent().size() >= 2; }));
    settle();

    const QList<std::optional<NowPlaying>> items = nowPlayingSent();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->title, QStringLiteral("First"));
    EXPECT_EQ(artworkSize(items[0]->artwork), QSize(400, 200));
    EXPECT_EQ(items[1]->title, QStringLiteral("Second"));
    EXPECT_EQ(artworkSize(items[1]->artwork), QSize(200, 400));
    EXPECT_EQ(source->current->title, QStringLiteral("Second"));
    EXPECT_EQ(artworkSize(source->current->artwork), QSize(200, 400));
    // Each cover is asked for once, and the second one after the first, so the polls did not
    // overlap.
    EXPECT_EQ(server.requestedPaths(), (QStringList{QStringLiteral("/first.png"), QStringLiteral("/second.png")}));
    EXPECT_TRUE(scripts->scripts().contains(QStringLiteral(R"(tell application "Music" to set sound volume to 50)")));
}

// A script runner that sleeps in every script, as a player that answers slowly.
class SlowScriptRunner final : public ScriptRunner {
public:
    ScriptReply run(const QString &) override
    {
        // Counted before the sleep, so a count of 1 tells the test that a script is in flight and
        // not that it has ended. The count is atomic because the worker raises it while the test's
        // thread reads it.
        started.fetch_add(1);
        QThread::msleep(300);
        return {};
    }
    std::atomic<int> started{0};
};

TEST(NowPlayingShutdown, EndsPromptlyWithACommandInFlight)
{
    // The worker can be held up in two ways, inside a script or waiting for an answer from this
    // thread. Ending the source has to get past both.
    for (const bool waitingOnTheMainThread : {false, true}) {
        auto slow = std::make_shared<SlowScriptRunner>();
        NowPlayingPlatform platform;
        platform.scripts = slow;
        auto source = std::make_unique<NowPlayingSource>(platform);
        if (waitingOnTheMainThread) {
            // The album play waits for a catalogue entry from this thread, which is busy
            // ending the source.
            source->musicCommand(music::PlayAlbum{QStringLiteral("AB"), std::nullopt, false});
            // No script starts in this case, so there is nothing to count, and a fixed pause gives
            // the worker time to reach its wait. Sleeping, unlike test::waitUntil, handles no
            // events, so the request stays unanswered.
            QThread::msleep(50);
        } else {
            source->musicCommand(music::Control{QStringLiteral("next")});
            ASSERT_TRUE(test::waitUntil([&] { return slow->started.load() == 1; }));
        }
        // Queued behind the busy command. It must never start, or the runner would count a second
        // script.
        source->musicCommand(music::Seek{1});
        QElapsedTimer elapsed;
        elapsed.start();
        source.reset();
        // The limit leaves room for the 300 ms script that has already begun, but not for a worker
        // that waits for an answer this thread can no longer give.
        EXPECT_LT(elapsed.elapsed(), 1000) << waitingOnTheMainThread;
        EXPECT_LE(slow->started.load(), 1) << "queued commands are dropped";
    }
}

TEST(NowPlayingShutdown, EndsPromptlyWhileAPollWaitsForACover)
{
    test::PictureServer server;
    ASSERT_TRUE(server.start(test::PictureServer::Scheme::http));
    // The server accepts the request and never answers, so nothing on its side will end the
    // transfer.
    server.stall();
    auto spotify = std::make_shared<FakeSpotifyPlayer>();
    spotify->setReading(reading(QStringLiteral("Spotify"), true, 10, 1000), server.address(QStringLiteral("/cover.png")));
    NowPlayingPlatform platform;
    platform.spotify = spotify;
    auto source = std::make_unique<NowPlayingSource>(platform);
    source->active = [] { return true; };
    // setLinked is not called here: a newly wanted key reads at once without it, given that active
    // says yes.
    source->setWanted({QStringLiteral("nowPlaying")});
    ASSERT_TRUE(test::waitUntil([&] { return spotify->reads.load() == 1; }));
    // Spinning instead of sleeping keeps this thread's events going, which the picture server
    // needs to take the connection.
    test::spin(100ms); // the transfer is under way

    QElapsedTimer elapsed;
    elapsed.start();
    source.reset();
    // The download has to be cut short from outside; waiting for the server to finish would exceed
    // the limit.
    EXPECT_LT(elapsed.elapsed(), 1000);
}

} // namespace
} // namespace kest
