#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace kest::json {

// Appends the standard Base64 form of `bytes` ("=" padding, no line breaks) to `out`,
// written in place: the payload of a chunk is encoded once, into the line itself.
void appendBase64(QByteArray &out, QByteArrayView bytes);

} // namespace kest::json
