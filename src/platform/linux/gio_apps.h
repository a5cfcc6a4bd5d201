#pragma once

#include "platform/workspace.h"

#include <QList>
#include <QString>

#include <optional>

namespace kest::gio {

// One XDG desktop entry as GIO reads it, after its own precedence rules: the first entry
// found for an ID across XDG_DATA_HOME and XDG_DATA_DIRS wins, and "Hidden" ones are gone.
struct DesktopEntry {
    InstalledApp app;
    QString startupWMClass;
    bool visible = false; // shown in menus: not NoDisplay, allowed on this desktop, TryExec found
};

// Every desktop entry, visible or not. Blocking; thread-safe.
QList<DesktopEntry> desktopEntries();

// The visible entries only, as installed applications. Blocking; thread-safe.
QList<InstalledApp> visibleApps();

// The desktop file of the entry with this ID (without ".desktop"), none when there is none.
std::optional<QString> desktopFileFor(const QString &bundleID);

// The localized name of the entry with this ID, none when there is none. Reads one file.
std::optional<QString> displayNameFor(const QString &bundleID);

// Launches the desktop file; the error's message, or none when it started. Blocking.
std::optional<QString> launch(const QString &desktopFile);

} // namespace kest::gio
