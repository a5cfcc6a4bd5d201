/*
 * Reads and changes the sound output through the AudioSystem interface. Volume and mute act on
 * whichever device is the default at the moment of the call, looked up anew each time and never
 * remembered. The device list is filtered in one place, and the choice of a new default is checked
 * against that same list.
 */
#include "sources/controls/audio_controls.h"

#include <algorithm>

namespace kest {

std::optional<double> outputVolume(AudioSystem &audio)
{
    const std::optional<quint32> device = audio.defaultOutput();
    if (!device)
        return std::nullopt;
    const std::optional<float> volume = audio.volume(*device);
    if (!volume)
        return std::nullopt;
    return double(*volume);
}

std::optional<bool> outputMuted(AudioSystem &audio)
{
    const std::optional<quint32> device = audio.defaultOutput();
    if (!device)
        return std::nullopt;
    return audio.muted(*device);
}

QList<AudioOutput> audioOutputs(AudioSystem &audio)
{
    QList<AudioOutput> outputs;
    const std::optional<QList<AudioDevice>> devices = audio.devices();
    if (!devices)
        return outputs;
    // Without a known default the devices are still listed, with none marked as current. The same
    // happens when the default is a device that the filters below leave out.
    const std::optional<quint32> current = audio.defaultOutput();
    for (const AudioDevice &device : *devices) {
        if (device.outputStreams <= 0)
            continue;
        // Aggregate and virtual devices are left out even if they have output streams, which also
        // means that setDefaultOutput refuses them.
        if (device.transport == AudioTransport::Aggregate || device.transport == AudioTransport::Virtual)
            continue;
        if (!device.name || device.name->isEmpty())
            continue;
        outputs.append({device.id, *device.name, current && *current == device.id});
    }
    return outputs;
}

void setOutputVolume(AudioSystem &audio, double value)
{
    const std::optional<quint32> device = audio.defaultOutput();
    if (!device)
        return;
    // Written so that NaN lands on 0 too.
    const double clamped = !(value > 0) ? 0.0 : std::min(value, 1.0);
    // A value of 1.7 is set as 1.0, and -0.2 as 0.
    audio.setVolume(*device, clamped);
    // The test uses the value as requested, so setting 0 leaves the mute state alone. An unknown
    // mute state is not equal to true, so it is left alone too.
    if (value > 0 && outputMuted(audio) == true)
        setOutputMuted(audio, false);
}

void setOutputMuted(AudioSystem &audio, bool muted)
{
    const std::optional<quint32> device = audio.defaultOutput();
    if (!device)
        return;
    audio.setMuted(*device, muted);
}

void setDefaultOutput(AudioSystem &audio, quint32 device)
{
    // The list is read again here, so an id from an older snapshot whose device has since gone is
    // ignored.
    const QList<AudioOutput> outputs = audioOutputs(audio);
    if (std::any_of(outputs.cbegin(), outputs.cend(), [device](const AudioOutput &o) { return o.id == device; }))
        audio.setDefaultOutput(device);
}

} // namespace kest
