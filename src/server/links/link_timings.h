#pragma once

#include <chrono>

namespace kest {

// The DNS-SD service type tablets advertise.
inline constexpr char tabletServiceType[] = "_morvanel._tcp";

// The waits of the tablet links. Tests shorten them; the helper keeps these.
struct LinkTimings {
    // A link that has delivered nothing for longer than this is dropped.
    std::chrono::milliseconds silence{15000};
    // Before reconnecting after a link that had been ready failed.
    std::chrono::milliseconds retryAfterReady{1000};
    // Before reconnecting after a link that never became ready failed (a wrong
    // pairing code, usually).
    std::chrono::milliseconds retryNeverReady{10000};
    // Before browsing again after discovery failed.
    std::chrono::milliseconds browseAgain{1000};
    // Before reading the stored pairing code again after the keychain failed to answer
    // (a keyring locked or not yet started); its change signals do not wait for this.
    std::chrono::milliseconds storedCodeAgain{30000};
};

} // namespace kest
