#include "platform/linux/route_socket.h"

#include <cerrno>
#include <cstring>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace kest {

namespace {

// The kernel hands a dump over in datagrams of at most 32 KiB.
constexpr qsizetype datagramRoom = 32 * 1024;

} // namespace

RouteSocket::~RouteSocket()
{
    close();
}

bool RouteSocket::open()
{
    if (m_fd >= 0)
        return true;
    m_fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (m_fd < 0)
        return false;
    // The kernel answers a dump at once; the bound only keeps the main thread from ever
    // hanging on a socket gone wrong.
    const timeval bound{0, 500'000};
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    if (::bind(m_fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        close();
        return false;
    }
    return true;
}

void RouteSocket::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

std::optional<QByteArray> RouteSocket::dump(quint16 request, unsigned char family)
{
    if (!open())
        return std::nullopt;
    struct {
        nlmsghdr header;
        rtgenmsg body;
    } message{};
    message.header.nlmsg_len = NLMSG_LENGTH(sizeof message.body);
    message.header.nlmsg_type = request;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.header.nlmsg_seq = ++m_sequence;
    message.body.rtgen_family = family;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    ssize_t sent;
    do
        sent = ::sendto(m_fd, &message, message.header.nlmsg_len, 0, reinterpret_cast<const sockaddr *>(&kernel),
                        sizeof kernel);
    while (sent < 0 && errno == EINTR);
    std::optional<QByteArray> out = sent == ssize_t(message.header.nlmsg_len) ? receiveDump(m_sequence)
                                                                              : std::nullopt;
    if (!out)
        close(); // whatever is left of a broken answer goes with the socket
    return out;
}

std::optional<QByteArray> RouteSocket::receiveDump(quint32 sequence)
{
    if (m_buffer.size() != datagramRoom)
        m_buffer.resize(datagramRoom);
    QByteArray out;
    for (;;) {
        sockaddr_nl from{};
        iovec room{m_buffer.data(), size_t(m_buffer.size())};
        msghdr header{};
        header.msg_name = &from;
        header.msg_namelen = sizeof from;
        header.msg_iov = &room;
        header.msg_iovlen = 1;
        const ssize_t n = ::recvmsg(m_fd, &header, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || (header.msg_flags & MSG_TRUNC))
            return std::nullopt;
        if (from.nl_pid != 0)
            continue; // not from the kernel
        qsizetype at = 0;
        while (n - at >= qsizetype(sizeof(nlmsghdr))) {
            nlmsghdr message;
            std::memcpy(&message, m_buffer.constData() + at, sizeof message);
            const qsizetype length = message.nlmsg_len;
            if (length < qsizetype(sizeof message) || length > n - at)
                return std::nullopt;
            if (message.nlmsg_seq == sequence) { // answers to an older request are passed over
                if (message.nlmsg_type == NLMSG_DONE)
                    return out;
                if (message.nlmsg_type == NLMSG_ERROR)
                    return std::nullopt;
                out.append(m_buffer.constData() + at, length);
                // Each message of the result starts at a 4-byte boundary, as in the datagram.
                out.append(QByteArray(qsizetype(NLMSG_ALIGN(length)) - length, '\0'));
            }
            at += qsizetype(NLMSG_ALIGN(length));
        }
    }
}

} // namespace kest
