// Reads the focus database's two files: the bytes before the first NUL as the mode
// configurations, those after it (when there is one) as the assertions. The default mode is
// always listed first, no mode twice, and the active one only beside a list.
#include "fuzz_input.h"

#include "sources/focus/focus_modes_reader.h"

#include <QSet>

using namespace kest;
using kest::fuzz::expect;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto [configurations, assertions] = fuzz::splitOnce(fuzz::bytes(data, size), QByteArrayView("\0", 1));
    const FocusReading reading = focusModesFrom(configurations, assertions);
    expect(reading.modes || !reading.active);
    if (!reading.modes)
        return 0;
    expect(!reading.modes->isEmpty() && reading.modes->first().id == FocusMode::defaultModeId);
    QSet<QString> ids;
    for (const FocusMode &mode : *reading.modes)
        ids.insert(mode.id);
    expect(ids.size() == reading.modes->size());
    return 0;
}
