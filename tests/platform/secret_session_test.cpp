#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// secret-session.sh, the harness of the keyring tests: its keyring lives as long as the
// command it runs, whatever happens to the machine's buses meanwhile, and is never replaced
// behind the test's back.

namespace kest {
namespace {

struct SessionResult {
    int status = -1;
    QByteArray output;
};

// Runs `script` (sh) inside `secret-session.sh keyring`, with `environment` added.
SessionResult inKeyringSession(const QString &script, const QProcessEnvironment &environment = {})
{
    QProcess session;
    QProcessEnvironment merged = QProcessEnvironment::systemEnvironment();
    merged.insert(environment);
    session.setProcessEnvironment(merged);
    session.setProcessChannelMode(QProcess::MergedChannels);
    session.start(QStringLiteral("sh"), {QStringLiteral(KEST_TEST_DATA "/secret-session.sh"), QStringLiteral("keyring"),
                                         QStringLiteral("sh"), QStringLiteral("-c"), script});
    if (!session.waitForFinished(120000)) {
        session.kill();
        session.waitForFinished();
        return {-1, session.readAll() + "\n(the session did not end within 120 s)"};
    }
    return {session.exitStatus() == QProcess::NormalExit ? session.exitCode() : -1, session.readAll()};
}

// Shell functions the scripts below share: the keyring's process and its bus.
const QString keyringShellTools = QStringLiteral(R"sh(
set -eu
keyring_pid() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets | awk '/uint32/ { print $2 }'
}
secrets_owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets | grep -q 'boolean true'
}
)sh");

// A test that stops a system bus of its own (the Avahi tests do where none runs) must not
// take the keyring with it: GDBus ends a process whose bus goes away.
TEST(SecretSession, TheKeyringHoldsNoConnectionToTheCallersSystemBus)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString address = QStringLiteral("unix:path=") + folder.filePath(QStringLiteral("system-bus"));
    QProcess systemBus;
    systemBus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                     QStringLiteral("--address=") + address});
    ASSERT_TRUE(systemBus.waitForReadyRead(30000)) << "the stand-in system bus did not start";

    QProcessEnvironment environment;
    environment.insert(QStringLiteral("CALLERS_SYSTEM_BUS"), address);
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
    const SessionResult run = inKeyringSession(keyringShellTools + QStringLiteral(R"sh(
keyring=$(keyring_pid)
names=$(dbus-send --bus="$CALLERS_SYSTEM_BUS" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
          org.freedesktop.DBus.ListNames | sed -n 's/.*string "\(:[0-9.]*\)".*/\1/p')
for name in $names; do
  pid=$(dbus-send --bus="$CALLERS_SYSTEM_BUS" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
          org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" 2>/dev/null | awk '/uint32/ { print $2 }')
  if [ "$pid" = "$keyring" ]; then
    echo "the keyring (process $keyring) is connected to the caller's system bus as $name"
    exit 3
  fi
done
printf %s kept | secret-tool store --label=probe probe one
[ "$(secret-tool lookup probe one)" = kept ]
)sh"),
                                    environment);
    EXPECT_EQ(run.status, 0) << run.output.toStdString();
    systemBus.terminate();
    systemBus.waitForFinished();
}

// A keyring that ended is not replaced by a second daemon through bus activation (a fresh,
// locked one would try to prompt): calls fail with the reason instead.
TEST(SecretSession, AKeyringThatEndedIsNotStartedAgainByACall)
{
    const SessionResult run = inKeyringSession(keyringShellTools + QStringLiteral(R"sh(
kill "$(keyring_pid)"
tries=0
while secrets_owned; do
  tries=$((tries + 1))
  [ "$tries" -lt 300 ] || { echo "the keyring still owns its name 30 s after SIGTERM"; exit 4; }
  sleep 0.1
done
if timeout 60 secret-tool lookup probe one; then
  echo "a lookup found a keyring"
  exit 5
fi
if secrets_owned; then
  echo "the lookup started a second keyring"
  exit 6
fi
)sh"));
    EXPECT_EQ(run.status, 0) << run.output.toStdString();
}

} // namespace
} // namespace kest
