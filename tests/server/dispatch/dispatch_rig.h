#pragma once

#include "fakes/fake_connection.h"
#include "protocol/model/envelope.h"
#include "protocol/wire.h"
#include "server/ready_link.h"
#include "server/files/file_test_support.h"
#include "server/server.h"
#include "server/server_fixture.h"
#include "support/wait.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace kest::test {

// A server with one current, ready link over an in-memory connection, fake file services,
// the sidebar "/" (every absolute path admitted) and a clock the test moves.
struct DispatchRig {
    // `prepare` sets up the fakes before the server is made from them.
    explicit DispatchRig(const std::function<void(FakeServerPlatform &)> &prepare = {})
    {
        if (prepare)
            prepare(fakes);
        ServerPlatform platform = fakes.platform();
        platform.files = files.services();
        platform.clock = [this] { return Date{now}; };
        server = std::make_unique<Server>(platform);
        server->setDesktop({root(QStringLiteral("/"))});
        link = addLink(endpoint, connection);
    }

    // Lines arriving on `over` are served as the server serves its own links.
    Wire *addLink(const Endpoint &at, const std::shared_ptr<FakeConnection> &over)
    {
        Wire *wire = insertFakeLink(*server, over, at);
        wire->onMessage = [server = server.get(), at, link = QPointer<Wire>(wire)](const Message &message) {
            if (link)
                server->handle(at, link, message);
        };
        return wire;
    }

    // Serves one message as if the current link had read it.
    void serve(const Message &message) { server->handle(endpoint, link, message); }

    // Every message written to the link so far, decoded.
    QList<Message> replies() const
    {
        QList<Message> decoded;
        for (const QByteArray &line : connection->written())
            if (auto message = Envelope::decode(line.trimmed()).message)
                decoded.append(*message);
        return decoded;
    }

    // The replies of one case, in order.
    template<class Case>
    QList<Case> repliesOf() const
    {
        QList<Case> found;
        for (const Message &message : replies())
            if (const auto *m = std::get_if<Case>(&message))
                found.append(*m);
        return found;
    }

    // Waits for background work of the server and its hand-back to the main thread.
    void settle()
    {
        server->thumbnailPool().waitForDone();
        server->userInitiatedPool().waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    double now = 10'000;
    FakeServerPlatform fakes;
    FakeFileServices files;
    std::unique_ptr<Server> server;
    const Endpoint endpoint = tabletEndpoint();
    std::shared_ptr<FakeConnection> connection = std::make_shared<FakeConnection>();
    Wire *link = nullptr;
};

} // namespace kest::test
