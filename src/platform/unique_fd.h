#pragma once

#include <QString>

namespace kest {

// An open file descriptor, closed when it goes out of scope.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd &&other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    UniqueFd &operator=(UniqueFd &&) = delete;
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;

    bool valid() const { return m_fd >= 0; }
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Opens `path` for reading when it is a regular file (links followed). Anything else (a
// pipe, a device, a terminal) is refused without being opened, and opening never waits.
UniqueFd openRegularFile(const QString &path);

} // namespace kest
