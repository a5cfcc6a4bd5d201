#pragma once

#include "platform/notifier.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <optional>

namespace kest {

// Notices through the freedesktop notification service on the session bus. Notices are
// allowed while a service answers; one that accepted a notice returns its number. A body
// goes as plain text, escaped where the service reads bodies as markup.
class FreedesktopNotifier final : public QObject, public Notifier {
    Q_OBJECT
public:
    explicit FreedesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    void requestAuthorization(std::function<void(bool granted)> answer) override;
    void post(const Notice &notice, std::function<void(bool delivered)> done) override;

private:
    // The service's capabilities, none when it does not answer; notes whether it reads markup.
    void askCapabilities(std::function<void(std::optional<QStringList>)> answer);
    void notify(const Notice &notice, std::function<void(bool delivered)> done);

    QDBusConnection bus_;
    std::optional<bool> bodyMarkup_; // from the service's last answer to GetCapabilities
    QHash<QString, uint> shown_; // the service's number of the last notice per identifier
};

} // namespace kest
