#pragma once

#include "platform/notifier.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

namespace kest {

class Preferences;

// The daily look for a newer helper version: the version file beside the support page,
// its reading and comparison, and the notice. Stateless.
namespace Update {

// The support page on the built-in support host, "https://<host>/kestovar-support/";
// empty when no host is built in, which switches the check off.
QUrl supportPage();
// "version.json" beside the page.
QUrl versionFile(const QUrl &supportPage);

// The running helper's version, "0" when it has none.
QString currentVersion();

// Orders two version texts: runs of digits by their value, anything else by character
// code, no locale. Negative, zero or positive as a orders before, with or after b.
int compareVersions(QStringView a, QStringView b);

// The version the body names in its text field "mac" when it is 1 to 12 digits and full
// stops and orders strictly after `current`; none otherwise.
std::optional<QString> newerVersion(const QByteArray &body, const QString &current);

// The notice that tells the user where to get `version`.
Notice notice(const QString &version);

// Unless `version` was announced already: asks for permission and, when granted, shows
// the notice, recording the version once the notification service has taken it. The
// notifier and the preferences must outlive the answers.
void announce(const QString &version, Notifier &notifier, Preferences &preferences);

// The answer to the permission request: shows the notice and records the version once
// the notice was delivered, so that a lost notice is tried again at the next check.
void notify(bool granted, const QString &version, Notifier &notifier, Preferences &preferences);

} // namespace Update
} // namespace kest
