#pragma once

#include "protocol/json/date.h"

#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kest {

// One media item of the local music library, as the library reports it.
struct LibraryItem {
    static constexpr int songKind = 2;
    static constexpr int musicVideoKind = 7;

    int mediaKind = songKind; // podcasts, audiobooks, films … have other kinds
    quint64 persistentID = 0;
    std::optional<Date> added; // when the item entered the library
    QString title;
    std::optional<QString> artist; // the name of the item's artist
    double totalTimeMs = 0;
    int trackNumber = 0;
    quint64 albumID = 0; // the album's persistent identifier
    std::optional<QString> albumTitle;
    std::optional<QString> albumArtist;
    int discNumber = 0;
    // Loads the item's cover when asked; unset or a null picture: no cover.
    std::function<QImage()> artwork;
};

// Reads the whole local music library. Blocking; called on the library's worker only.
class MusicLibraryStore {
public:
    virtual ~MusicLibraryStore() = default;
    // Every media item in the library's order, or none when the library cannot be opened.
    virtual std::optional<QList<LibraryItem>> scan() = 0;
};

// There is no music library to read on Linux: every scan fails.
class UnavailableMusicLibraryStore final : public MusicLibraryStore {
public:
    std::optional<QList<LibraryItem>> scan() override { return std::nullopt; }
};

} // namespace kest
