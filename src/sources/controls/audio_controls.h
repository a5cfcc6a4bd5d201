#pragma once

#include "platform/audio_system.h"
#include "protocol/model/control_records.h"

#include <QList>

#include <optional>

namespace kest {

// The default output device's volume (0...1) and mute, the list of devices that can play,
// and the three settings the tablet changes.
std::optional<double> outputVolume(AudioSystem &audio);
std::optional<bool> outputMuted(AudioSystem &audio);
QList<AudioOutput> audioOutputs(AudioSystem &audio);
// Clamps to 0...1; a value above 0 also unmutes a muted device. Nothing at all when the
// default device cannot be read.
void setOutputVolume(AudioSystem &audio, double value);
void setOutputMuted(AudioSystem &audio, bool muted);
// Only a device of the current output list becomes the default.
void setDefaultOutput(AudioSystem &audio, quint32 device);

} // namespace kest
