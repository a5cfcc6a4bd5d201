// Reads the bytes as the former build's preferences file and takes the usage log from it.
// A log read there can be stored as a preference and read back unchanged.
#include "fuzz_input.h"

#include "server/apps/usage_store.h"

using namespace kest;
using kest::fuzz::expect;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (const std::optional<UsageLog::Counts> counts = formerUsageFrom(fuzz::bytes(data, size)))
        expect(usageFromPreference(usageToPreference(*counts)) == counts);
    return 0;
}
