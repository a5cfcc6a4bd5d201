/*
 * Builds the album list from a flat list of library items. Items are grouped by album, groups
 * without a date are dropped, the rest is sorted by newest date and cut to the limit, and only
 * then are tracks listed and covers loaded. The groups hold pointers into the caller's list, which
 * must stay unchanged until the build ends.
 */
#include "sources/media/music_catalogue.h"

#include "sources/extras/jpeg_thumbnail.h"

#include <QCoreApplication>

#include <algorithm>

namespace kest {

namespace {

struct AlbumGroup {
    QList<const LibraryItem *> items; // library order
    std::optional<Date> newest;
};

QList<AlbumGroup> datedAlbumGroups(const QList<LibraryItem> &items)
{
    QList<AlbumGroup> groups;
    // Holds positions in `groups`, not pointers, because append() may move the groups. Items of
    // albums A, B, A give A position 0 with two items and B position 1 with one.
    QHash<quint64, qsizetype> groupOfAlbum;
    for (const LibraryItem &item : items) {
        if (item.mediaKind != LibraryItem::songKind && item.mediaKind != LibraryItem::musicVideoKind)
            continue;
        auto found = groupOfAlbum.constFind(item.albumID);
        if (found == groupOfAlbum.cend()) {
            found = groupOfAlbum.insert(item.albumID, groups.size());
            groups.append(AlbumGroup{});
        }
        AlbumGroup &group = groups[*found];
        group.items.append(&item);
        if (item.added && (!group.newest || item.added->seconds > group.newest->seconds))
            group.newest = item.added;
    }
    // Runs after the loop because an album's only dated track may come last; undated tracks of a
    // dated album stay.
    groups.removeIf([](const AlbumGroup &group) { return !group.newest; });
    return groups;
}

MusicTrack trackOf(const LibraryItem &item)
{
    return MusicTrack{catalogueID(item.persistentID), item.title, item.artist.value_or(QString()),
                      item.totalTimeMs / 1000};
}

} // namespace

QString catalogueID(quint64 persistentID)
{
    // Zero-padded to a fixed width: 255 gives 00000000000000FF.
    return QString::asprintf("%016llX", static_cast<unsigned long long>(persistentID));
}

MusicCatalogue buildCatalogue(const QList<LibraryItem> &items)
{
    QList<AlbumGroup> groups = datedAlbumGroups(items);
    // Stable, so albums with the same date keep their library order.
    std::stable_sort(groups.begin(), groups.end(), [](const AlbumGroup &a, const AlbumGroup &b) {
        return a.newest->seconds > b.newest->seconds;
    });
    // Cut before the loop below, so covers of albums beyond the limit are never loaded.
    if (groups.size() > MusicCatalogue::maxAlbums)
        groups.resize(MusicCatalogue::maxAlbums);

    MusicCatalogue catalogue;
    for (AlbumGroup &group : groups) {
        // Disc 1 track 9 comes before disc 2 track 1; items without numbers count as 0 and come
        // first.
        std::stable_sort(group.items.begin(), group.items.end(), [](const LibraryItem *a, const LibraryItem *b) {
            return std::pair(a->discNumber, a->trackNumber) < std::pair(b->discNumber, b->trackNumber);
        });
        const LibraryItem &first = *group.items.front();
        const QString id = catalogueID(first.albumID);
        const QString name = first.albumTitle
            ? *first.albumTitle
            : QCoreApplication::translate("MusicLibrary", "알 수 없는 앨범");
        const QString artist = first.albumArtist ? *first.albumArtist : first.artist.value_or(QString());
        catalogue.albums.append(MusicAlbum{id, name, artist, group.newest, qint64(group.items.size())});

        QList<MusicTrack> &tracks = catalogue.tracks[id];
        for (const LibraryItem *item : std::as_const(group.items))
            tracks.append(trackOf(*item));

        for (const LibraryItem *item : std::as_const(group.items)) {
            const QImage cover = item->artwork ? item->artwork() : QImage();
            if (cover.isNull())
                continue;
            if (std::optional<QByteArray> jpeg = jpegThumbnail(cover, MusicCatalogue::coverEdge))
                catalogue.art.insert(id, *jpeg);
            // The first item with a picture decides: no further cover is loaded, even when this
            // one could not be encoded.
            break;
        }
    }
    return catalogue;
}

} // namespace kest
