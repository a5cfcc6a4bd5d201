#pragma once

#include "fakes/fake_connection.h"
#include "protocol/wire.h"
#include "server/links/link_timings.h"
#include "server/server.h"

#include <memory>

namespace kest::test {

// The tablet at `name`, as discovery names it.
inline Endpoint tabletEndpoint(const QString &name = QStringLiteral("tablet"))
{
    return {name, QString::fromLatin1(tabletServiceType), QStringLiteral("local")};
}

// Makes `over` a link of `server` at `at`. A ready one is also marked as announced, as the
// server marks its own links once their snapshot went out: broadcasts reach it from then on.
// With `ready` false it stays connecting.
inline Wire *insertFakeLink(Server &server, const std::shared_ptr<FakeConnection> &over,
                            const Endpoint &at = tabletEndpoint(), bool ready = true)
{
    auto *wire = new Wire(over, &server);
    wire->start();
    if (ready)
        over->report(ConnectionState::ready);
    wire->wasReady = ready;
    server.insertLink(at, wire);
    return wire;
}

} // namespace kest::test
