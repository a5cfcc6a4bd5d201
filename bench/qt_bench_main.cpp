#include "protocol/heap_release.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

// The main of the benchmarks that need Qt's event loop or image code: one headless
// application object on the main thread and the heap settings, as in the helper.
int main(int argc, char **argv)
{
    kest::heap::configureHeap();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
