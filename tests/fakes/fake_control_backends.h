/*
 * Builds the full set of control backends from fakes and keeps a typed pointer to each. The
 * backends share ownership of the same objects, so a test sets a state or reads a log through the
 * typed pointers while the controls use them through the set.
 */
#pragma once

#include "fakes/fake_airdrop_settings.h"
#include "fakes/fake_appearance_settings.h"
#include "fakes/fake_audio_system.h"
#include "fakes/fake_bluetooth_system.h"
#include "fakes/fake_desktop_actions.h"
#include "fakes/fake_shortcuts_tool.h"
#include "fakes/fake_wifi_system.h"
#include "sources/controls/controls.h"

#include <QTemporaryDir>

namespace kest {

// Every control backend as a fake; the focus switch reads an empty folder and runs its
// work inline.
struct FakeControlBackends {
    std::shared_ptr<FakeAudioSystem> audio = std::make_shared<FakeAudioSystem>();
    std::shared_ptr<FakeWifiSystem> wifi = std::make_shared<FakeWifiSystem>();
    std::shared_ptr<FakeBluetoothSystem> bluetooth = std::make_shared<FakeBluetoothSystem>();
    std::shared_ptr<FakeAppearanceSettings> appearance = std::make_shared<FakeAppearanceSettings>();
    std::shared_ptr<FakeAirDropSettings> airDrop = std::make_shared<FakeAirDropSettings>();
    std::shared_ptr<FakeDesktopActions> desktop = std::make_shared<FakeDesktopActions>();
    std::shared_ptr<FakeShortcutsTool> shortcuts = std::make_shared<FakeShortcutsTool>();
    // Declared before the backends, so within this struct the folder is removed only after they
    // are released.
    QTemporaryDir dnd;
    ControlBackends backends;

    FakeControlBackends()
    {
        // The default member values are already made when this body runs, so the shortcuts fake
        // can be handed over here.
        FocusSwitch::Environment env;
        env.databaseDir = dnd.path();
        env.tool = shortcuts;
        env.tempDir = dnd.path();
        env.sleep = [](std::chrono::milliseconds) {};
        // Background and main work both run inside the call that starts them, and sleeps return at
        // once, so a test needs no event loop or waiting for them.
        env.runInBackground = [](FocusSwitch::Task task) { task(); };
        env.runOnMain = [](FocusSwitch::Task task) { task(); };
        backends = {audio, wifi, bluetooth, appearance, airDrop, desktop, FocusSwitch::create(std::move(env))};
    }
};

} // namespace kest
