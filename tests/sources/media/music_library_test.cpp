/*
 * Tests building a music catalogue from raw library items and keeping it loaded over time. The
 * catalogue tests call buildCatalogue directly on hand-made items and check selection, order,
 * fallbacks and covers. The fixture tests run MusicLibrary over a fake store and a clock that
 * moves only when told, so age, held scans and failed scans can be set exactly. There, each piece
 * of work records its name and the album count it saw, which shows both when it ran and which
 * catalogue served it.
 */
#include "fakes/fake_music_library_store.h"
#include "sources/media/music_library.h"
#include "support/wait.h"

#include <gtest/gtest.h>

namespace kest {
namespace {

// Items given the same album number belong to one album and share its artist and title. A null
// date makes the item undated, and no cover is set, so tests that need one assign it afterwards.
LibraryItem track(quint64 album, quint64 id, std::optional<double> addedAt, int disc = 1, int number = 1)
{
    LibraryItem item;
    item.albumID = album;
    item.persistentID = id;
    item.added = addedAt ? std::optional<Date>(Date{*addedAt}) : std::nullopt;
    item.discNumber = disc;
    item.trackNumber = number;
    item.title = QStringLiteral("Track %1").arg(id);
    item.artist = QStringLiteral("Artist %1").arg(album);
    item.albumTitle = QStringLiteral("Album %1").arg(album);
    item.totalTimeMs = 1000;
    return item;
}

QImage cover(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

TEST(MusicLibraryCatalogue, KeepsThe120NewestDatedAlbums)
{
    QList<LibraryItem> items;
    for (quint64 album = 1; album <= 130; ++album) {
        // Dates rise with the album number, from 10 for album 1 to 1300 for album 130, so a higher
        // number means a newer album.
        items.append(track(album, album * 100, album * 10.0));
        items.back().artwork = [] { return cover(8, 8); };
    }
    items.append(track(500, 50000, std::nullopt)); // never dated
    // This date is the newest of all, so only the media kind can keep the item out.
    LibraryItem podcast = track(600, 60000, 99999);
    podcast.mediaKind = 4;
    items.append(podcast);
    // Music videos count as songs do: the newest album, so one more of the oldest drops out.
    LibraryItem video = track(700, 70000, 99998);
    video.mediaKind = LibraryItem::musicVideoKind;
    items.append(video);

    const MusicCatalogue catalogue = buildCatalogue(items);
    ASSERT_EQ(catalogue.albums.size(), 120);
    EXPECT_EQ(catalogue.albums.front().id, catalogueID(700));
    EXPECT_EQ(catalogue.albums[1].id, catalogueID(130));
    // The video takes one of the 120 places, which leaves 119 for albums 130 down to 12. Album 11
    // is the first to miss out.
    EXPECT_EQ(catalogue.albums.back().id, catalogueID(12));
    EXPECT_EQ(catalogue.tracks.size(), 120);
    EXPECT_EQ(catalogue.art.size(), 119) << "the video has no cover";
    EXPECT_TRUE(catalogue.tracks.contains(catalogueID(700)));
    for (quint64 dropped : {1, 11, 500, 600}) {
        EXPECT_FALSE(catalogue.tracks.contains(catalogueID(dropped))) << dropped;
        EXPECT_FALSE(catalogue.art.contains(catalogueID(dropped))) << dropped;
    }
}

TEST(MusicLibraryCatalogue, BuildsAlbumsAndTracks)
{
    // The arguments after the album are identifier, date, disc and track. The list is deliberately
    // out of disc order, and identifiers 2 and 4 tie on disc 2 track 1, so the sort must be stable
    // to pass.
    QList<LibraryItem> items{track(0xAB, 3, 100, 2, 2), track(0xAB, 2, 300, 2, 1), track(0xAB, 1, std::nullopt, 1, 5),
                             track(0xAB, 4, 200, 2, 1)};
    items[0].totalTimeMs = 215500;
    // Third in the list but first in disc order, this item decides the album's name and artist.
    // The titles of the other three must not fill the gap.
    items[2].albumTitle.reset();
    items[2].albumArtist.reset();
    items[2].artist = QStringLiteral("First");
    items[1].albumArtist = QStringLiteral("Later track's album artist");
    // Identifier 2 comes before 4 in track order, so this large cover wins over the 10 by 10 one
    // and is scaled from 2000 by 1000 to 240 by 120.
    items[1].artwork = [] { return cover(2000, 1000); };
    items[3].artwork = [] { return cover(10, 10); };

    const MusicCatalogue catalogue = buildCatalogue(items);
    ASSERT_EQ(catalogue.albums.size(), 1);
    const MusicAlbum &album = catalogue.albums.front();
    EXPECT_EQ(album.id, QStringLiteral("00000000000000AB"));
    EXPECT_EQ(album.name, QStringLiteral("알 수 없는 앨범")) << "the first track in disc order has no album title";
    EXPECT_EQ(album.artist, QStringLiteral("First"));
    EXPECT_EQ(album.added->seconds, 300) << "the newest added date";
    EXPECT_EQ(album.count, 4);

    QStringList order;
    for (const MusicTrack &t : catalogue.tracks.value(album.id))
        order.append(t.id);
    EXPECT_EQ(order, (QStringList{catalogueID(1), catalogueID(2), catalogueID(4), catalogueID(3)}))
        << "disc 1 track 5, then disc 2 tracks 1, 1 (library order), 2";
    // Milliseconds become seconds: 215500 gives 215.5.
    EXPECT_EQ(catalogue.tracks.value(album.id).back().duration, 215.5);
    EXPECT_EQ(catalogue.tracks.value(album.id).front().artist, QStringLiteral("First"));

    const QImage art = QImage::fromData(catalogue.art.value(album.id), "JPEG");
    EXPECT_EQ(art.size(), QSize(240, 120)) << "the first cover in track order, 240 at most";

    EXPECT_EQ(catalogueID(0), QStringLiteral("0000000000000000"));
    // Identifiers are padded to 16 uppercase hex digits, and the top bit must not turn the value
    // negative.
    EXPECT_EQ(catalogueID(~0ULL), QStringLiteral("FFFFFFFFFFFFFFFF"));
}

// The artist falls back from album artist to track artist to an empty string. The catalogue is
// built anew after each change to the item.
TEST(MusicLibraryCatalogue, AlbumArtistComesFirst)
{
    QList<LibraryItem> items{track(1, 1, 1)};
    items[0].albumArtist = QStringLiteral("Band");
    EXPECT_EQ(buildCatalogue(items).albums.front().artist, QStringLiteral("Band"));
    items[0].albumArtist.reset();
    items[0].artist.reset();
    EXPECT_EQ(buildCatalogue(items).albums.front().artist, QString());
    EXPECT_FALSE(buildCatalogue(items).art.contains(catalogueID(1))) << "no cover";
}

// A library over a fake store and a clock the test moves.
struct MusicLibraryFixture : ::testing::Test {
    // The library owns the store through the unique_ptr below, and this plain pointer only lets
    // tests steer it. It must be declared before the library, whose initializer reads it.
    FakeMusicLibraryStore *store = new FakeMusicLibraryStore;
    double now = 1000;
    MusicLibrary library{std::unique_ptr<MusicLibraryStore>(store), [this] { return Date{now}; }};
    QStringList ran;

    // A failed check must not leave the library waiting for a held scan.
    ~MusicLibraryFixture() override
    {
        // The destructor body runs before the members are destroyed, so store and library both
        // still exist. Four releases are more than the tests here ever hold.
        for (int i = 0; i < 4; ++i)
            store->letOneScanFinish();
    }

    // Records the name followed by the number of albums served, so "first1" means that the work
    // called "first" saw one album.
    MusicLibrary::Work note(const QString &name)
    {
        return [this, name](MusicLibrary &served) { ran.append(name + QString::number(served.albums().size())); };
    }
    // A timeout fails the test but returns only from this helper, so the calling test carries on
    // with its next line.
    void settle() { ASSERT_TRUE(test::waitUntil([this] { return !library.loading(); })); }
};

TEST_F(MusicLibraryFixture, ServesFreshCataloguesAtOnceAndRescansStaleOnes)
{
    store->setItems(QList<LibraryItem>{track(1, 1, 1)});
    library.withLoaded(note(QStringLiteral("first")));
    EXPECT_TRUE(ran.isEmpty()) << "answered only once the first scan is applied";
    settle();
    EXPECT_EQ(ran, QStringList{QStringLiteral("first1")});
    EXPECT_EQ(library.loadedAt()->seconds, 1000);

    store->setItems(QList<LibraryItem>{track(1, 1, 1), track(2, 2, 2)});
    // At 600 s the catalogue still counts as fresh: no scan starts, and the second album in the
    // store stays unseen.
    now += 600;
    library.withLoaded(note(QStringLiteral("fresh")));
    EXPECT_EQ(ran.back(), QStringLiteral("fresh1"));
    EXPECT_FALSE(library.loading());
    EXPECT_EQ(store->scansStarted(), 1);

    now += 360; // 960 s after the scan
    library.withLoaded(note(QStringLiteral("stale")));
    EXPECT_EQ(ran.back(), QStringLiteral("stale1")) << "served from the old catalogue";
    EXPECT_TRUE(library.loading());
    // The rescan moves the load time to 1000 + 600 + 360 = 1960.
    settle();
    EXPECT_EQ(store->scansStarted(), 2);
    EXPECT_EQ(ran.size(), 3) << "not called again";
    EXPECT_EQ(library.albums().size(), 2);
    EXPECT_EQ(library.loadedAt()->seconds, 1960);
}

TEST_F(MusicLibraryFixture, RequestsDuringAScanWaitForIt)
{
    // Scans must be held before the first reload, or that scan could end before the other two
    // requests arrive.
    store->holdScans();
    library.reload(note(QStringLiteral("a")));
    ASSERT_TRUE(test::waitUntil([this] { return store->scansStarted() == 1; }));
    store->setItems(QList<LibraryItem>{track(1, 1, 1)});
    library.reload(note(QStringLiteral("b")));
    library.withLoaded(note(QStringLiteral("c")));
    // Gives work that wrongly runs early the time to show itself.
    test::spin(std::chrono::milliseconds(50));
    EXPECT_TRUE(ran.isEmpty());
    store->letOneScanFinish();
    settle();
    // Waiting work runs in order of arrival. All three see the album set while the scan was held.
    EXPECT_EQ(ran, (QStringList{QStringLiteral("a1"), QStringLiteral("b1"), QStringLiteral("c1")}));
    EXPECT_EQ(store->scansStarted(), 1) << "no second scan for the requests that waited";
}

TEST_F(MusicLibraryFixture, AFailedScanStillRunsTheWaitingWork)
{
    // A null item list makes the fake's scan fail, unlike an empty list, which would be a library
    // without music.
    store->setItems(std::nullopt);
    library.withLoaded(note(QStringLiteral("none")));
    settle();
    EXPECT_EQ(ran, QStringList{QStringLiteral("none0")});
    EXPECT_FALSE(library.loadedAt());

    store->setItems(QList<LibraryItem>{track(1, 1, 1)});
    library.withLoaded(note(QStringLiteral("again")));
    EXPECT_EQ(ran.size(), 1) << "nothing loaded yet: it waits for a scan";
    settle();
    EXPECT_EQ(ran.back(), QStringLiteral("again1"));

    store->setItems(std::nullopt);
    now += 5;
    // reload scans even though the catalogue is only 5 s old. As that scan fails, the load time
    // stays at 1000 and not 1005.
    library.reload(note(QStringLiteral("kept")));
    settle();
    EXPECT_EQ(ran.back(), QStringLiteral("kept1")) << "a failed scan keeps the catalogue";
    EXPECT_EQ(library.loadedAt()->seconds, 1000);
}

TEST(MusicLibrary, NoLibraryOnLinux)
{
    MusicLibrary library(std::make_unique<UnavailableMusicLibraryStore>());
    bool ran = false;
    // The flag turns true only if the work runs and sees no albums, so the wait below covers both.
    library.withLoaded([&](MusicLibrary &served) { ran = served.albums().isEmpty(); });
    ASSERT_TRUE(test::waitUntil([&] { return ran; }));
    EXPECT_FALSE(library.loadedAt());
}

} // namespace
} // namespace kest
