/*
 * Sends notices as asynchronous D-Bus calls and reports each outcome through the caller's
 * callback. Until the service's capabilities are known, post asks for them first, because the form
 * of the body depends on them; after that it goes straight to notify. Callbacks run from the event
 * loop, not inside the call that was given them. Watchers and timers are tied to this object, so
 * destroying it drops the callbacks still waiting.
 */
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
        // The zero timer delays the refusal until control is back in the event loop, so callers
        // see the same order of events as with a real reply.
        QTimer::singleShot(0, this, [answer = std::move(answer)] { answer(false); });
        return;
    }
    askCapabilities([answer = std::move(answer)](std::optional<QStringList> capabilities) {
        // An empty capability list still counts as granted; what refuses is the lack of a valid
        // answer.
        answer(capabilities.has_value());
    });
}

void FreedesktopNotifier::askCapabilities(std::function<void(std::optional<QStringList>)> answer)
{
    const QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, answer = std::move(answer)](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply(*w);
        // A timeout and a reply of the wrong type also count as errors. bodyMarkup_ then keeps its
        // earlier value.
        if (reply.isError()) {
            answer(std::nullopt);
            return;
        }
        // The service may have been replaced since the last answer; this one counts now.
        bodyMarkup_ = reply.value().contains(QStringLiteral("body-markup"));
        answer(reply.value());
    });
}

void FreedesktopNotifier::post(const Notice &notice, std::function<void(bool delivered)> done)
{
    if (!bus_.isConnected()) {
        QTimer::singleShot(0, this, [done = std::move(done)] { done(false); });
        return;
    }
    // Whether the body is read as markup is known from the service's capabilities.
    if (!bodyMarkup_) {
        // The notice is captured by value because the reply comes after post has returned.
        // askCapabilities sets bodyMarkup_ before it calls back, so notify can read it.
        askCapabilities([this, notice, done = std::move(done)](std::optional<QStringList> capabilities) mutable {
            if (!capabilities) {
                done(false);
                return;
            }
            notify(notice, std::move(done));
        });
        return;
    }
    notify(notice, std::move(done));
}

// Needs bodyMarkup_ to hold a value, as it is dereferenced without a test; both paths in post see
// to that.
void FreedesktopNotifier::notify(const Notice &notice, std::function<void(bool delivered)> done)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    QVariantMap hints;
    if (!notice.sound)
        hints.insert(QStringLiteral("suppress-sound"), true);
    // A service that reads bodies as markup would take the "<", ">" and "&" of an address or
    // a failure text for markup; escaped, they show as written.
    const QString body = *bodyMarkup_ ? notice.body.toHtmlEscaped() : notice.body;
    // An identifier not shown before yields 0, which asks for a new notice; a remembered number
    // replaces that notice instead. The final -1 leaves the display time to the service.
    call << appName << shown_.value(notice.identifier) << QString() << notice.title << body << QStringList()
         << hints << qint32(-1);
    auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, identifier = notice.identifier, done = std::move(done)](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                const QDBusPendingReply<uint> reply(*w);
                // Valid notice numbers are above zero, so a 0 counts as not delivered. On failure
                // the number remembered for the identifier stays as it was.
                const bool delivered = !reply.isError() && reply.value() != 0;
                if (delivered)
                    shown_.insert(identifier, reply.value());
                done(delivered);
            });
}

} // namespace kest
