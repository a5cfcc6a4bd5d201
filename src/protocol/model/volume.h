#pragma once

#include "protocol/json/codec.h"

#include <QString>

namespace kest {

// The capacity of one volume, of the Mac or of the NAS. Identity: name.
struct Volume {
    QString name;
    bool isInternal = false; // the startup volume and every NAS volume
    qint64 totalBytes = 0;
    qint64 freeBytes = 0;
    KEST_FIELDS(Volume, name, isInternal, totalBytes, freeBytes)
};

} // namespace kest
