#pragma once

#include "app/setup/setup_environment.h"
#include "fakes/fake_permission_gates.h"
#include "fakes/fake_waits.h"
#include "server/server.h"
#include "server/server_fixture.h"

#include <QThreadPool>

namespace kest::test {

// A server of fakes, fake gates and a fake clock for the wizard and its view.
struct SetupRig {
    FakeServerPlatform platform;
    Server server{platform.platform()};
    std::shared_ptr<FakePermissionGates> gates = std::make_shared<FakePermissionGates>();
    std::shared_ptr<FakeWaits> waits = std::make_shared<FakeWaits>();
    std::shared_ptr<LaunchPairing> launchPairing = std::make_shared<LaunchPairing>();
    int relaunches = 0;
    // Where the music permission is asked; waited for when the rig goes.
    QThreadPool workers;

    void pair() { server.setPairingKey(QByteArray(32, 'k')); }

    SetupEnvironment env()
    {
        return SetupEnvironment{server, gates, launchPairing, waits, [this] { ++relaunches; }, &workers};
    }
};

} // namespace kest::test
