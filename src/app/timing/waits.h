#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace kest {

// A wait in progress; dropping it before it is due cancels it.
class PendingWait {
public:
    virtual ~PendingWait() = default;
};

// One-shot waits on the main thread. The windows' loops wait through this, so that tests
// drive them on a clock of their own.
class Waits {
public:
    virtual ~Waits() = default;
    // Calls `done` once, on the main thread, after `delay`, unless the handle is dropped
    // first. `done` may drop its own handle.
    [[nodiscard]] virtual std::unique_ptr<PendingWait> after(std::chrono::milliseconds delay,
                                                             std::function<void()> done) = 0;
};

// Waits on precise QTimers.
std::shared_ptr<Waits> timerWaits();

} // namespace kest
