#pragma once

#include "app/timing/waits.h"

#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace kest {

// Waits on a clock that moves only when the test advances it.
class FakeWaits final : public Waits {
public:
    std::unique_ptr<PendingWait> after(std::chrono::milliseconds delay, std::function<void()> done) override
    {
        auto entry = std::make_shared<Entry>(Entry{now_ + delay, next_++, std::move(done), true});
        entries_.push_back(entry);
        return std::make_unique<Handle>(entry);
    }

    // Moves the clock forward by `by`, running every wait that falls due on the way, in
    // the order they fall due.
    void advance(std::chrono::milliseconds by)
    {
        const auto until = now_ + by;
        for (;;) {
            std::erase_if(entries_, [](const auto &e) { return !e->alive; });
            auto due = std::min_element(entries_.begin(), entries_.end(), [](const auto &a, const auto &b) {
                return a->due != b->due ? a->due < b->due : a->order < b->order;
            });
            if (due == entries_.end() || (*due)->due > until)
                break;
            const auto entry = *due;
            now_ = entry->due;
            entry->alive = false;
            entry->done();
        }
        now_ = until;
    }

    // Waits started and neither run nor dropped.
    int pending() const
    {
        return int(std::count_if(entries_.begin(), entries_.end(), [](const auto &e) { return e->alive; }));
    }
    std::chrono::milliseconds now() const { return now_; }

private:
    struct Entry {
        std::chrono::milliseconds due;
        quint64 order;
        std::function<void()> done;
        bool alive;
    };
    struct Handle final : PendingWait {
        explicit Handle(std::shared_ptr<Entry> e) : entry(std::move(e)) {}
        ~Handle() override { entry->alive = false; }
        std::shared_ptr<Entry> entry;
    };

    std::chrono::milliseconds now_{0};
    quint64 next_ = 0;
    std::vector<std::shared_ptr<Entry>> entries_;
};

} // namespace kest
