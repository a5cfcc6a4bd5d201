#include "platform/linux/gio_file_opener.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

// GIO's headers use "signals" as a member name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace kest {

namespace {

// The file URL of a path; the path is never parsed as a URL, so "#" and "%" stay part of
// the name.
QString fileUri(const QString &path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

void launchDefault(const QByteArray &uri)
{
    GError *error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.constData(), nullptr, &error))
        g_clear_error(&error);
}

} // namespace

GioFileOpener::GioFileOpener()
{
    m_launches.setMaxThreadCount(2);
}

GioFileOpener::~GioFileOpener()
{
    m_launches.waitForDone();
}

void GioFileOpener::open(const QString &path)
{
    const QByteArray uri = fileUri(path).toUtf8();
    m_launches.start([uri] { launchDefault(uri); });
}

void GioFileOpener::reveal(const QString &path)
{
    const QString uri = fileUri(path);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{uri} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString parent = QFileInfo(QFileInfo(path).absoluteFilePath()).absolutePath();
    if (!bus.isConnected()) {
        open(parent);
        return;
    }
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 3000), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, parent] {
        if (watcher->isError())
            open(parent);
        watcher->deleteLater();
    });
}

} // namespace kest
