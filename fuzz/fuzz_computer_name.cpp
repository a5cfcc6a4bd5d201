// Reads the bytes before the first NUL as machine-info and those after it (when there is
// one) as the kernel's host name. A name found is trimmed and not empty.
#include "fuzz_input.h"

#include "sources/status/host_facts.h"

using namespace kest;
using kest::fuzz::expect;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto [machineInfo, hostname] = fuzz::splitOnce(fuzz::bytes(data, size), QByteArrayView("\0", 1));
    if (const std::optional<QString> name = computerNameFrom(machineInfo, hostname))
        expect(!name->isEmpty() && *name == name->trimmed());
    return 0;
}
