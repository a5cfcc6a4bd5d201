#include "platform/linux/freedesktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

namespace kest {
namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
const QString appName = QStringLiteral("Kestovar Helper");
// A service that takes longer than this is taken as absent.
constexpr int callTimeoutMs = 5000;

} // namespace

FreedesktopNotifier::FreedesktopNotifier(QDBusConnection bus, QObject *parent) : QObject(parent), bus_(std::move(bus)) {}

void FreedesktopNotifier::requestAuthorization(std::function<void(bool granted)> answer)
{
    if (!bus_.isConnected()) {
        QTimer::singleShot(0, this, [answer = std::move(answer)] { answer(false); });
        return;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [answer = std::move(answer)](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        answer(!QDBusPendingReply<QStringList>(*w).isError());
    });
}

void FreedesktopNotifier::post(const Notice &notice, std::function<void(bool delivered)> done)
{
    if (!bus_.isConnected()) {
        QTimer::singleShot(0, this, [done = std::move(done)] { done(false); });
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    QVariantMap hints;
    if (!notice.sound)
        hints.insert(QStringLiteral("suppress-sound"), true);
    call << appName << shown_.value(notice.identifier) << QString() << notice.title << notice.body << QStringList()
         << hints << qint32(-1);
    auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, identifier = notice.identifier, done = std::move(done)](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                const QDBusPendingReply<uint> reply(*w);
                const bool delivered = !reply.isError() && reply.value() != 0;
                if (delivered)
                    shown_.insert(identifier, reply.value());
                done(delivered);
            });
}

} // namespace kest
