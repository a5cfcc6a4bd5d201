#include "server/files/folder_listing.h"
#include "server/files/linux_file_services.h"
#include "server/files/range_reader.h"
#include "server/files/sidebar.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace kest;

namespace {

// A folder of 150 subfolders and 150 files of mixed types, plus 50 more that the cut drops.
struct Tree {
    Tree()
    {
        QDir d(dir.path());
        const char *extensions[] = {"txt", "pdf", "jpg", "mp3", "zip", "unknownext"};
        for (int i = 0; i < 175; ++i) {
            d.mkdir(QStringLiteral("Folder %1").arg(i));
            QFile f(d.filePath(QStringLiteral("file %1.%2").arg(i).arg(QString::fromLatin1(extensions[i % 6]))));
            f.open(QIODevice::WriteOnly);
        }
    }
    QTemporaryDir dir;
};

DesktopItem rootItem()
{
    DesktopItem r;
    r.path = QStringLiteral("/");
    return r;
}

} // namespace

// A listing answers a tablet's tap on a folder: the cost of one full page of 300 items,
// each with its icon looked up and drawn at 128 x 128.
static void listFolder300(benchmark::State &state)
{
    const Tree tree;
    const FileServices services = linuxFileServices();
    for (auto _ : state)
        benchmark::DoNotOptimize(listFolderEntries(tree.dir.path(), {rootItem()}, services));
}
BENCHMARK(listFolder300)->Unit(benchmark::kMillisecond);

// The sidebar is rebuilt every 30 s on a background thread.
static void sidebar(benchmark::State &state)
{
    const FileServices services = linuxFileServices();
    for (auto _ : state)
        benchmark::DoNotOptimize(listDesktopItems(services));
}
BENCHMARK(sidebar)->Unit(benchmark::kMillisecond);

// A tablet streams audio and video in reads of at most one mebibyte.
static void rangeRead1MiB(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.mp3"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(4 * 1048576, 'x'));
    f.close();
    const FileServices services = linuxFileServices();
    for (auto _ : state)
        benchmark::DoNotOptimize(readFileRange(path, 1048576, 1048576, {rootItem()}, services));
}
BENCHMARK(rangeRead1MiB)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
