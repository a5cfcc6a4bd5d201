/*
 * Plays the sound system from a list of devices that a test fills with add. Reads and writes find
 * their device by id in that list, so a change made by the code under test is visible to the test
 * and the other way round. An unknown id gives no value on a read and false on a volume or mute
 * write.
 */
#pragma once

#include "platform/audio_system.h"

#include <QMap>

namespace kest {

// A sound system in memory. Volumes are kept as the 32-bit values a real device holds.
// `defaultDevice` none makes the default-device read fail.
class FakeAudioSystem final : public AudioSystem {
public:
    struct Device {
        AudioDevice info;
        float volume = 1.0f;
        bool muted = false;
    };

    std::optional<QList<AudioDevice>> devices() override
    {
        // A failed listing gives none, which callers can tell from an empty list.
        if (listFails)
            return std::nullopt;
        QList<AudioDevice> list;
        for (const Device &d : std::as_const(order))
            list.append(d.info);
        return list;
    }
    std::optional<quint32> defaultOutput() override { return defaultDevice; }
    bool setDefaultOutput(quint32 device) override
    {
        // The id is not looked up, so a device that was never added can become the default.
        ++writes;
        defaultDevice = device;
        return true;
    }
    std::optional<float> volume(quint32 device) override
    {
        Device *d = find(device);
        return d ? std::optional<float>(d->volume) : std::nullopt;
    }
    bool setVolume(quint32 device, double fraction) override
    {
        Device *d = find(device);
        if (!d)
            return false;
        ++writes;
        // Narrowing to float loses digits: 0.3 reads back as about 0.30000001, so compare with a
        // tolerance or as floats.
        d->volume = float(fraction);
        return true;
    }
    std::optional<bool> muted(quint32 device) override
    {
        Device *d = find(device);
        return d ? std::optional<bool>(d->muted) : std::nullopt;
    }
    bool setMuted(quint32 device, bool muted) override
    {
        Device *d = find(device);
        if (!d)
            return false;
        ++writes;
        d->muted = muted;
        return true;
    }

    Device &add(quint32 id, QString name, AudioTransport transport = AudioTransport::Hardware, int streams = 2)
    {
        order.append({{id, streams, transport, std::move(name)}, 1.0f, false});
        // The reference points into the list, so a later add may move the device and leave it
        // dangling.
        return order.last();
    }
    Device *find(quint32 id)
    {
        for (Device &d : order)
            if (d.info.id == id)
                return &d;
        return nullptr;
    }

    QList<Device> order;
    std::optional<quint32> defaultDevice;
    bool listFails = false;
    int writes = 0;
};

} // namespace kest
