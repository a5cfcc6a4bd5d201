// Reads the bytes as a desktop bookmark file of recently used files, then picks the
// recent ones under a home folder: each one there, dated, newest first.
#include "fuzz_input.h"

#include "platform/linux/recent_xbel.h"

#include <cmath>

using namespace kest;
using kest::fuzz::expect;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<RecentResult> entries = readRecentXbel(fuzz::bytes(data, size));
    for (const RecentResult &entry : entries)
        expect(!entry.path.isEmpty() && (!entry.lastUsed || std::isfinite(entry.lastUsed->seconds)));

    const QString home = QStringLiteral("/home/user");
    const QList<RecentResult> recent = selectRecent(entries, home, Date{0});
    for (qsizetype i = 0; i < recent.size(); ++i) {
        expect(recent[i].path.startsWith(home + u'/') && recent[i].lastUsed && recent[i].lastUsed->seconds >= 0);
        expect(i == 0 || recent[i - 1].lastUsed->seconds >= recent[i].lastUsed->seconds);
    }
    return 0;
}
