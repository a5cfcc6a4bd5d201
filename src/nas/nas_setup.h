#pragma once

#include <QDateTime>
#include <QSslConfiguration>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kest {

class Notifier;
class Preferences;
class SecretStore;
class SystemLog;

// The monitor's waits; tests shorten them.
struct NASTimings {
    std::chrono::milliseconds refreshPeriod{60'000};
    std::chrono::milliseconds utilizationPeriod{5'000};
    std::chrono::milliseconds probeTimeout{3'000};
    std::chrono::milliseconds callTimeout{10'000};
    std::chrono::milliseconds loginTimeout{20'000};
    std::chrono::milliseconds sizePollWait{2'000};
};

// What the monitor is built from. `secrets` must be opened for the keychain's service.
struct NASSetup {
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<SecretStore> secrets;
    std::shared_ptr<SystemLog> log;
    std::shared_ptr<Notifier> notifier;
    NASTimings timings;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    // Replaces the system's trust settings for HTTPS; none: the system's authorities.
    std::optional<QSslConfiguration> tls;
};

} // namespace kest
