#pragma once

#include "platform/application_launcher.h"

#include <QStringList>

namespace kest {

// Applications as XDG desktop entries: an identifier stands for one entry file, looked up
// in the "applications" folders in order (the first folder holding the file decides), and
// launched through GIO, which turns the entry's Exec line into an argument vector.
class DesktopEntryLauncher final : public ApplicationLauncher {
public:
    // The user's and the system's "applications" folders, in XDG order.
    static QStringList standardApplicationDirs();

    explicit DesktopEntryLauncher(QStringList applicationDirs = standardApplicationDirs());

    bool isInstalled(const QString &appID) const override;
    bool launch(const QString &appID, const QString &argument) override;

    // The entry file name that stands for an identifier; empty when no entry does.
    static QString entryName(const QString &appID);

private:
    QString entryPath(const QString &appID) const;

    QStringList applicationDirs_;
};

} // namespace kest
