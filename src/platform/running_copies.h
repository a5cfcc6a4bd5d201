#pragma once

namespace kest {

// The other running copies of the helper of this user. The newest copy is the one that
// stays: it asks every older one to quit, and an older one asked quits.
class RunningCopies {
public:
    virtual ~RunningCopies() = default;

    // Asks every other running copy to quit. Returns at once; the answer is not awaited
    // and nothing is forced.
    virtual void askOthersToQuit() = 0;
};

} // namespace kest
