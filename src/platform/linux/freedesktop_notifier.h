#pragma once

#include "platform/notifier.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

namespace kest {

// Notices through the freedesktop notification service on the session bus. Notices are
// allowed while a service answers; one that accepted a notice returns its number.
class FreedesktopNotifier final : public QObject, public Notifier {
    Q_OBJECT
public:
    explicit FreedesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    void requestAuthorization(std::function<void(bool granted)> answer) override;
    void post(const Notice &notice, std::function<void(bool delivered)> done) override;

private:
    QDBusConnection bus_;
    QHash<QString, uint> shown_; // the service's number of the last notice per identifier
};

} // namespace kest
