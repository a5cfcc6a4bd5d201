// The extras run every 3 s while a tablet is connected: the process listing (a reading of the
// process table and the ranking, on the extras worker) and a send attempt that usually finds
// nothing changed (on the main thread).
#include "platform/linux/absent_backup_reader.h"
#include "platform/linux/ini_preferences.h"
#include "platform/linux/linux_workspace.h"
#include "platform/linux/proc_process_table.h"
#include "sources/extras/extras_source.h"
#include "sources/extras/linux_extras_platform.h"
#include "sources/extras/process_list.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace kest;

// One reading of the process table and the ranking against the reading before.
void BM_ProcessSampleAndRank(benchmark::State &state)
{
    ProcProcessTable table;
    ProcessSnapshot previous = table.read();
    for (auto _ : state) {
        ProcessSnapshot current = table.read();
        benchmark::DoNotOptimize(busiestProcesses(previous, current));
        previous = std::move(current);
    }
    state.counters["processes"] = double(previous.processes.size());
}
BENCHMARK(BM_ProcessSampleAndRank)->Unit(benchmark::kMillisecond);

void BM_SendIfChangedWithNothingChanged(benchmark::State &state)
{
    QTemporaryDir config;
    ExtrasPlatform platform = linuxExtrasPlatform();
    platform.preferences = std::make_shared<IniPreferences>(config.path(), QStringLiteral("helper"));
    platform.workspace = std::make_shared<LinuxWorkspace>(QStringLiteral("hicolor"));
    ExtrasSource source(platform);
    // A full record: eight processes, a network check with ten outages, a backup state.
    QList<ListedProcess> processes;
    for (qint32 pid = 100; pid < 108; ++pid)
        processes.append({ProcInfo{pid, QStringLiteral("process %1").arg(pid), 12.5, 300.25, std::nullopt}, 1000});
    source.applyProcesses(processes);
    // Two failures and a success, eleven times over: ten outages kept, each closed.
    for (int i = 0; i < 33; ++i)
        source.applyPing(i % 3 == 2 ? std::optional<double>(4.5) : std::nullopt);
    source.applyBackup(BackupInfo{});
    int sends = 0;
    source.send = [&sends](const Message &) { ++sends; };
    source.sendIfChanged();
    for (auto _ : state)
        source.sendIfChanged();
    state.counters["sends"] = sends;
}
BENCHMARK(BM_SendIfChangedWithNothingChanged)->Unit(benchmark::kMicrosecond);

} // namespace
