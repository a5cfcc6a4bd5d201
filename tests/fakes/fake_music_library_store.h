#pragma once

#include "sources/media/music_library_store.h"

#include <QMutex>
#include <QSemaphore>

#include <atomic>

namespace kest {

// A library whose items the test sets. Scans can be held until the test lets each go, to
// look at the library while one is under way.
class FakeMusicLibraryStore final : public MusicLibraryStore {
public:
    std::optional<QList<LibraryItem>> scan() override
    {
        m_started.fetch_add(1);
        if (m_holding)
            m_gate.acquire();
        QMutexLocker lock(&m_mutex);
        return m_items;
    }

    // None makes every scan fail.
    void setItems(std::optional<QList<LibraryItem>> items)
    {
        QMutexLocker lock(&m_mutex);
        m_items = std::move(items);
    }
    void holdScans() { m_holding = true; }
    void letOneScanFinish() { m_gate.release(); }
    int scansStarted() const { return m_started.load(); }

private:
    QMutex m_mutex;
    std::optional<QList<LibraryItem>> m_items = QList<LibraryItem>();
    std::atomic<bool> m_holding{false};
    QSemaphore m_gate;
    std::atomic<int> m_started{0};
};

} // namespace kest
