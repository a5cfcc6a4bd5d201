#pragma once

#include <QString>

namespace kest {

// An exclusive lock on a file that processes of one user take in turns (flock(2)): the
// kernel lets it go when the holder's descriptor closes, so a copy that ends or is killed
// while holding it never blocks the next. The file is made 0600 when missing and stays.
class FileTurnLock {
public:
    explicit FileTurnLock(const QString &path);
    ~FileTurnLock();
    FileTurnLock(const FileTurnLock &) = delete;
    FileTurnLock &operator=(const FileTurnLock &) = delete;

    // Whether the file could be opened; without it no turn can be taken.
    bool usable() const { return fd_ >= 0; }
    // Takes the turn when no one else holds it; never waits. True while held.
    bool tryTake();
    void release();

private:
    int fd_ = -1;
    bool held_ = false;
};

} // namespace kest
