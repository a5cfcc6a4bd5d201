#pragma once

#include "sources/media/music_catalogue.h"
#include "sources/media/music_library_store.h"

#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

namespace kest {

// The album catalogue behind the tablet's album browser. Scans run one at a time on a
// low-priority worker of their own ("musiclibrary"); the catalogue is replaced and served
// on the main thread only, so a reader never sees one being replaced.
class MusicLibrary : public QObject {
    Q_OBJECT
public:
    using Work = std::function<void(MusicLibrary &)>;

    // A catalogue older than this is served, then scanned again in the background.
    static constexpr double staleAfterSeconds = 900;

    explicit MusicLibrary(std::unique_ptr<MusicLibraryStore> store, std::function<Date()> clock = &Date::now,
                          QObject *parent = nullptr);
    // Waits for a scan under way (only at the end of the process).
    ~MusicLibrary() override;

    // Runs `work` at once when a scan has succeeded before (and scans again in the
    // background when that one is stale); otherwise after the next scan has been applied.
    void withLoaded(Work work);
    // Scans again and runs `work` once that scan has been applied. A request during a scan
    // waits for that scan; no second one starts for it.
    void reload(Work work);

    const QList<MusicAlbum> &albums() const { return m_catalogue.albums; }
    const QHash<QString, QList<MusicTrack>> &tracks() const { return m_catalogue.tracks; }
    const QHash<QString, QByteArray> &art() const { return m_catalogue.art; }
    std::optional<Date> loadedAt() const { return m_loadedAt; }
    bool loading() const { return m_loading; }

private:
    void load();
    // A failed scan keeps the catalogue it had, and still runs the waiting work.
    void apply(std::optional<MusicCatalogue> scanned);

    std::unique_ptr<MusicLibraryStore> m_store;
    std::function<Date()> m_clock;
    MusicCatalogue m_catalogue;
    std::optional<Date> m_loadedAt;
    bool m_loading = false;
    QList<Work> m_waiting;
    QThreadPool m_queue;
};

} // namespace kest
