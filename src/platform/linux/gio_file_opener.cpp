/*
 * Opens files with their default application on a small thread pool and shows them in the file
 * manager over D-Bus. When revealing fails, the parent folder goes through open, so both routes
 * can end in the same pool. Launch errors are dropped, and callers get no result.
 */
#include "platform/linux/gio_file_opener.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QUrl>

// GIO's headers use "signals" as a member name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace kest {

namespace {

void launchDefault(const QByteArray &uri)
{
    GError *error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.constData(), nullptr, &error))
        g_clear_error(&error);
}

} // namespace

GioFileOpener::GioFileOpener()
{
    // Two threads let a second launch proceed beside a slow one; a third waits in the queue.
    m_launches.setMaxThreadCount(2);
}

GioFileOpener::~GioFileOpener()
{
    // Blocks until running and queued launches are done.
    m_launches.waitForDone();
}

void GioFileOpener::open(const QUrl &file)
{
    const QByteArray uri = file.toEncoded(QUrl::FullyEncoded);
    // The URI is captured by value, since the worker may run after open has returned.
    m_launches.start([uri] { launchDefault(uri); });
}

void GioFileOpener::reveal(const QUrl &file)
{
    const QString uri = file.toString(QUrl::FullyEncoded);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{uri} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QUrl parent = QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).path());
    if (!bus.isConnected()) {
        open(parent);
        return;
    }
    // No reply within 3000 ms counts as an error, so revealing /a/b.txt then opens /a.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 3000), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, parent] {
        if (watcher->isError())
            open(parent);
        watcher->deleteLater();
    });
}

} // namespace kest
