#pragma once

#include <QByteArray>

#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <sched.h>
#include <thread>

namespace kest::test {

// Runs `body` on a thread of its own in a new network namespace (no packet leaves it), after
// the shell commands set it up (`ip link add ...`); std::system forks from that thread, so
// they run in the namespace too. False, with nothing run, where this process may not make
// such a namespace or a command fails (not root, no veth support).
inline bool inPrivateNetworkNamespace(std::initializer_list<const char *> commands, const std::function<void()> &body)
{
    bool ran = false;
    std::thread worker([&] {
        if (::unshare(CLONE_NEWNET) != 0)
            return;
        for (const char *c : commands)
            if (std::system((QByteArray(c) + " 2>/dev/null").constData()) != 0)
                return;
        body();
        ran = true;
    });
    worker.join();
    return ran;
}

} // namespace kest::test
