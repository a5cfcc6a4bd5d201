// Reads the bytes as the backup service's preferences file and its status tool's output,
// both property lists, cut at the first "\n--\n" (without one, the preferences are missing
// and the bytes are the status). The state read can always be sent.
#include "fuzz_input.h"

#include "protocol/json/codec.h"
#include "sources/extras/backup_info.h"

using namespace kest;
using kest::fuzz::expect;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto [first, second] = fuzz::splitOnce(fuzz::bytes(data, size), "\n--\n");
    const BackupInfo info = second ? parseBackupInfo(first, *second) : parseBackupInfo(std::nullopt, first);
    expect(json::encode(info).has_value());
    expect(!info.progress || *info.progress >= 0);
    return 0;
}
