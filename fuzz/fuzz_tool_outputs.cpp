// Reads the bytes as what the extras read from the system and from services: two readings
// of the process table (stat lines, the readings parted by an empty line), ping's report
// and the echo service's body. Everything read can be sent.
#include "fuzz_input.h"

#include "platform/linux/proc_process_table.h"
#include "protocol/json/codec.h"
#include "sources/extras/net_check.h"
#include "sources/extras/process_list.h"

using namespace kest;
using kest::fuzz::expect;

namespace {

ProcessSnapshot snapshotOf(const QByteArray &lines, double atSeconds)
{
    ProcessSnapshot snapshot;
    snapshot.atSeconds = atSeconds;
    for (const QByteArray &line : lines.split('\n')) {
        if (std::optional<ProcessReading> reading = parseProcStat(line, 4))
            snapshot.processes.append(std::move(*reading));
    }
    return snapshot;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray output = fuzz::bytes(data, size);
    const QString text = QString::fromUtf8(output);

    const auto [earlier, later] = fuzz::splitOnce(output, "\n\n");
    const ProcessSnapshot current = snapshotOf(later.value_or(earlier), 1002);
    QList<ProcInfo> processes;
    for (const ListedProcess &process : busiestProcesses(snapshotOf(earlier, 1000), current))
        processes.append(process.info);
    expect(processes.size() == current.processes.size() && json::encode(processes).has_value());

    if (const std::optional<double> milliseconds = parsePingTime(text))
        expect(json::encode(NetCheck{milliseconds, {}, {}}).has_value() && *milliseconds >= 0);

    if (const std::optional<QString> address = publicAddressFrom(200, output))
        expect(!address->isEmpty() && address->size() <= 63 && *address == address->trimmed());
    expect(!publicAddressFrom(404, output));
    return 0;
}
