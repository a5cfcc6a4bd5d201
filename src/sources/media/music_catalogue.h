#pragma once

#include "protocol/model/media_records.h"
#include "sources/media/music_library_store.h"

#include <QByteArray>
#include <QHash>
#include <QList>

namespace kest {

// The albums that received tracks most recently, with their tracks and covers.
struct MusicCatalogue {
    static constexpr int maxAlbums = 120;
    static constexpr double coverEdge = 240;

    QList<MusicAlbum> albums;                  // newest first
    QHash<QString, QList<MusicTrack>> tracks;  // by album id, in disc and track order
    QHash<QString, QByteArray> art;            // by album id: JPEG, longer edge at most 240
};

// A library persistent identifier as the catalogue writes it: 16 upper-case hex digits.
QString catalogueID(quint64 persistentID);

// Songs and music videos grouped by album; albums without any dated track are left out.
// Re-encodes the covers, so it runs on a worker.
MusicCatalogue buildCatalogue(const QList<LibraryItem> &items);

} // namespace kest
