#pragma once

#include <QByteArray>

#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kest::test {

// Frames of an experimental type sent out of an interface; the far end of the pair drops them.
inline bool sendFrames(const char *interface, int count, int size)
{
    const int s = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    sockaddr_ll to{};
    to.sll_family = AF_PACKET;
    to.sll_ifindex = int(::if_nametoindex(interface));
    to.sll_halen = 6;
    QByteArray frame(size, '\0');
    frame.replace(0, 6, QByteArray("\x02\x00\x00\x00\x00\x01", 6)); // nobody's address
    frame.replace(6, 6, QByteArray("\x02\x00\x00\x00\x00\x02", 6));
    frame[12] = char(0x88);
    frame[13] = char(0xb5);
    bool ok = true;
    for (int i = 0; i < count && ok; ++i)
        ok = ::sendto(s, frame.constData(), size_t(size), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to) == size;
    ::close(s);
    return ok;
}

} // namespace kest::test
