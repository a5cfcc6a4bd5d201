#pragma once

#include <QByteArray>

#include <optional>

namespace kest {

// A routing socket of the kernel kept open between questions, so that a dump asked every
// few seconds costs two system calls and no socket set-up. Opened at the first dump and
// again after a failure; one thread at a time.
class RouteSocket {
public:
    RouteSocket() = default;
    ~RouteSocket();
    RouteSocket(const RouteSocket &) = delete;
    RouteSocket &operator=(const RouteSocket &) = delete;

    // The messages of one dump request (RTM_GETLINK, RTM_GETADDR) for the address family,
    // back to back as interfaceEntriesFromDumps reads them; nothing when the kernel refused
    // or the socket failed.
    std::optional<QByteArray> dump(quint16 request, unsigned char family);

    // The descriptor held open, -1 when none is (for tests).
    int descriptor() const { return m_fd; }

private:
    bool open();
    void close();
    std::optional<QByteArray> receiveDump(quint32 sequence);

    int m_fd = -1;
    quint32 m_sequence = 0;
    QByteArray m_buffer;
};

} // namespace kest
