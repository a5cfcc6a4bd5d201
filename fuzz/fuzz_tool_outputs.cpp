// Reads the bytes as each tool's or service's output the extras parse: the process
// listing, ping's report and the echo service's body. Everything read can be sent.
#include "fuzz_input.h"

#include "protocol/json/codec.h"
#include "sources/extras/net_check.h"
#include "sources/extras/process_list.h"

using namespace kest;
using kest::fuzz::expect;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray output = fuzz::bytes(data, size);
    const QString text = QString::fromUtf8(output);

    expect(json::encode(parseProcesses(text)).has_value());

    if (const std::optional<double> milliseconds = parsePingTime(text))
        expect(json::encode(NetCheck{milliseconds, {}, {}}).has_value() && *milliseconds >= 0);

    if (const std::optional<QString> address = publicAddressFrom(output))
        expect(!address->isEmpty() && address->size() <= 63 && *address == address->trimmed());
    return 0;
}
