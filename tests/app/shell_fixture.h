#pragma once

#include "server/server.h"
#include "server/server_fixture.h"

#include <QAction>
#include <QMenu>

#include <functional>
#include <memory>

namespace kest::test {

// A server over fakes for the shell's windows and menu; `prepare` fills the fakes before
// the server reads them.
struct ShellServer {
    FakeServerPlatform fakes;
    std::unique_ptr<Server> server;

    explicit ShellServer(const std::function<void(FakeServerPlatform &)> &prepare = {})
    {
        if (prepare)
            prepare(fakes);
        server = std::make_unique<Server>(fakes.platform());
    }
    Server &operator*() const { return *server; }
    Server *operator->() const { return server.get(); }
};

// A NAS address and user in the preferences; the address refuses connections on loopback.
inline void configureNAS(FakeServerPlatform &fakes)
{
    fakes.preferences->setValue(QStringLiteral("nasHost"), QStringLiteral("127.0.0.1:9"));
    fakes.preferences->setValue(QStringLiteral("nasUser"), QStringLiteral("tester"));
}

// The texts of a menu's items, a divider as "---".
inline QStringList menuTexts(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions())
        texts.append(action->isSeparator() ? QStringLiteral("---") : action->text());
    return texts;
}

} // namespace kest::test
