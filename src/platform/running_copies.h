#pragma once

#include <functional>

namespace kest {

// The other running copies of the helper of this user. The newest copy is the one that
// stays: it asks every older one to quit, and an older one asked quits.
class RunningCopies {
public:
    virtual ~RunningCopies() = default;

    // Asks every other running copy to quit. Returns at once; the answer is not awaited
    // and nothing is forced.
    virtual void askOthersToQuit() = 0;

    // Runs `settled` once asking has ended and this copy has taken over: `olderCopyAnswered`
    // tells whether a running copy took the request in time (the user opened the helper
    // again while it ran). At once when asking has ended already; on the calling thread.
    virtual void whenSettled(std::function<void(bool olderCopyAnswered)> settled) = 0;
};

} // namespace kest
