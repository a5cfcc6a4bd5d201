// The extras run every 3 s while a tablet is connected: the process listing (ps and the
// parse, on the extras worker) and a send attempt that usually finds nothing changed (on the
// main thread).
#include "platform/linux/absent_backup_reader.h"
#include "platform/linux/ini_preferences.h"
#include "platform/linux/linux_workspace.h"
#include "sources/extras/extras_source.h"
#include "sources/extras/linux_extras_platform.h"
#include "sources/extras/process_list.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace kest;

void BM_ProcessSampleAndParse(benchmark::State &state)
{
    const ExtrasPlatform linux = linuxExtrasPlatform();
    const QString program = linux.processCommand.first();
    const QStringList arguments = linux.processCommand.mid(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(parseProcesses(runToolReporting(program, arguments).text));
}
BENCHMARK(BM_ProcessSampleAndParse)->Unit(benchmark::kMillisecond);

void BM_SendIfChangedWithNothingChanged(benchmark::State &state)
{
    QTemporaryDir config;
    ExtrasPlatform platform = linuxExtrasPlatform();
    platform.preferences = std::make_shared<IniPreferences>(config.path(), QStringLiteral("helper"));
    platform.workspace = std::make_shared<LinuxWorkspace>(QStringLiteral("hicolor"));
    ExtrasSource source(platform);
    // A full record: eight processes, a network check with ten outages, a backup state.
    QList<ProcInfo> processes;
    for (qint32 pid = 100; pid < 108; ++pid)
        processes.append(ProcInfo{pid, QStringLiteral("process %1").arg(pid), 12.5, 300.25, std::nullopt});
    source.applyProcesses(processes, 0);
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
