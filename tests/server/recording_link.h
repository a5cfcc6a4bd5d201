#pragma once

#include "fakes/fake_connection.h"
#include "protocol/wire.h"
#include "server/ready_link.h"
#include "server/server.h"

#include <QStringList>

#include <memory>

namespace kest::test {

// A ready link of the server over an in-memory connection; `lines` are the envelope
// lines written to it.
class RecordingLink {
public:
    explicit RecordingLink(Server &server, const QString &name = QStringLiteral("tablet"))
    {
        wire_ = insertFakeLink(server, connection_, tabletEndpoint(name));
    }

    // The lines that carried the message case `name` ("calendar", "wallpaper", ...).
    QList<QByteArray> sent(const char *name) const
    {
        const QByteArray key = QByteArray("\"msg\":{\"") + name + "\":";
        QList<QByteArray> found;
        for (const QByteArray &line : connection_->written()) {
            if (line.contains(key))
                found.append(line);
        }
        return found;
    }

private:
    std::shared_ptr<FakeConnection> connection_ = std::make_shared<FakeConnection>();
    Wire *wire_ = nullptr;
};

} // namespace kest::test
