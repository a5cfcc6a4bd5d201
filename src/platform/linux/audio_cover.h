#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kest {

// The picture embedded in an audio file's tags (ID3v2 APIC, FLAC and Ogg pictures, MP4
// "covr"), the front cover when several are stored. None for a file without one or that
// is not a regular file.
std::optional<QByteArray> embeddedAudioCover(const QString &path);

} // namespace kest
