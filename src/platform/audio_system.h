#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kest {

// How a sound device reaches the outside world, as far as the output list cares.
enum class AudioTransport {
    Hardware,  // a real device (built in, USB, Bluetooth, ...)
    Aggregate, // several devices combined into one
    Virtual,   // made by software (a null or loopback device, a remap)
};

// One device of the sound system, read in one go.
struct AudioDevice {
    quint32 id = 0;                          // the sound system's identifier of the device
    int outputStreams = 0;                   // 0 also when the count cannot be read
    std::optional<AudioTransport> transport; // none when it cannot be read
    std::optional<QString> name;             // none when it cannot be read
};

// The sound system's output side. Every call is synchronous and bounded (a hung sound
// server costs at most a short time-out) and belongs to the main thread. Volumes are
// fractions of full, 0...1.
class AudioSystem {
public:
    virtual ~AudioSystem() = default;

    // Devices in the sound system's own order; none when the list cannot be read.
    virtual std::optional<QList<AudioDevice>> devices() = 0;
    virtual std::optional<quint32> defaultOutput() = 0;
    virtual bool setDefaultOutput(quint32 device) = 0;
    // The device's main volume as the 32-bit value the system keeps.
    virtual std::optional<float> volume(quint32 device) = 0;
    // Takes a value already clamped to 0...1.
    virtual bool setVolume(quint32 device, double fraction) = 0;
    virtual std::optional<bool> muted(quint32 device) = 0;
    virtual bool setMuted(quint32 device, bool muted) = 0;
};

} // namespace kest
