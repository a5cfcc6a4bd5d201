/*
 * Keeps a catalogue in memory and refreshes it through a one-thread pool. Callers hand in work;
 * load() scans on the pool and queues apply() back to this object's thread, which swaps the
 * catalogue and runs the waiting work. m_loading allows one scan at a time.
 */
#include "sources/media/music_library.h"

#include <QMetaObject>

namespace kest {

MusicLibrary::MusicLibrary(std::unique_ptr<MusicLibraryStore> store, std::function<Date()> clock, QObject *parent)
    : QObject(parent), m_store(std::move(store)), m_clock(std::move(clock))
{
    m_queue.setObjectName(QStringLiteral("musiclibrary"));
    m_queue.setMaxThreadCount(1);
    m_queue.setThreadPriority(QThread::LowPriority);
}

MusicLibrary::~MusicLibrary()
{
    m_queue.clear();
    m_queue.waitForDone();
}

void MusicLibrary::withLoaded(Work work)
{
    if (!m_loadedAt) {
        m_waiting.append(std::move(work));
        load();
        return;
    }
    // Served before the age check, so the caller gets the old catalogue without waiting; at
    // exactly 900 seconds it still counts as fresh.
    work(*this);
    if (m_clock().seconds - m_loadedAt->seconds > staleAfterSeconds)
        load();
}

void MusicLibrary::reload(Work work)
{
    m_waiting.append(std::move(work));
    load();
}

void MusicLibrary::load()
{
    if (m_loading)
        return;
    m_loading = true;
    // The destructor waits for this job, so `this` outlives it; a delivery that arrives
    // after the library is gone is dropped with it.
    m_queue.start([this] {
        std::optional<MusicCatalogue> scanned;
        if (std::optional<QList<LibraryItem>> items = m_store->scan())
            scanned = buildCatalogue(*items);
        QMetaObject::invokeMethod(
            this, [this, scanned = std::move(scanned)]() mutable { apply(std::move(scanned)); },
            Qt::QueuedConnection);
    });
}

void MusicLibrary::apply(std::optional<MusicCatalogue> scanned)
{
    m_loading = false;
    if (scanned) {
        m_catalogue = std::move(*scanned);
        m_loadedAt = m_clock();
    }
    // Emptied before the loop because work may call reload() and append to m_waiting; m_loading is
    // already false, so that call starts a new scan.
    const QList<Work> waiting = std::exchange(m_waiting, {});
    for (const Work &work : waiting)
        work(*this);
}

} // namespace kest
