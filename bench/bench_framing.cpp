// Cost of cutting received bytes into lines: a 64 MiB stream of envelope-sized
// lines read in socket-sized pieces, and one long line arriving a byte per read,
// which must stay linear in its length (the LF search resumes, nothing is
// re-copied per read).
#include "protocol/line_cutter.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

namespace {

// Drives LineCutter through the cycle of a socket reader: append a piece, take lines until none is
// left, then call finishRead. One benchmark varies the piece size over a stream of many short
// lines; the other feeds a single line byte by byte at growing lengths and fits the times to a
// linear curve.
constexpr qsizetype mebibyte = 1024 * 1024;

QByteArray envelopeStream(qsizetype size)
{
    const QByteArray line = R"({"v":1,"msg":{"status":{"_0":{"cpu":0.25,"memoryUsed":12345678901,"name":"desk"}}}})"
                            "\n";
    QByteArray stream;
    stream.reserve(size + line.size());
    // Only whole lines are added, so the stream ends in a line feed and may pass size by less than
    // one line, which the reserve above allows for.
    while (stream.size() < size)
        stream += line;
    return stream;
}

void BM_CutStreamIntoLines(benchmark::State &state)
{
    const qsizetype readSize = state.range(0);
    const QByteArray stream = envelopeStream(64 * mebibyte);
    qsizetype lines = 0;
    for (auto _ : state) {
        kest::LineCutter cutter;
        for (qsizetype offset = 0; offset < stream.size(); offset += readSize) {
            // The last piece may be shorter than readSize, and sliced() must not reach past the
            // end.
            cutter.append(QByteArrayView(stream).sliced(offset, std::min(readSize, stream.size() - offset)));
            while (const auto line = cutter.nextLine()) {
                benchmark::DoNotOptimize(line->data());
                ++lines;
            }
            cutter.finishRead();
        }
    }
    state.SetBytesProcessed(state.iterations() * stream.size());
    // The count adds up over all iterations; kAvgIterations divides it, so the figure is lines per
    // pass.
    state.counters["lines"] = benchmark::Counter(double(lines), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CutStreamIntoLines)->Arg(1024)->Arg(16 * 1024)->Arg(mebibyte)->Unit(benchmark::kMillisecond);

void BM_LongLineOneBytePerRead(benchmark::State &state)
{
    const qsizetype length = state.range(0);
    for (auto _ : state) {
        kest::LineCutter cutter;
        const char byte = 'x';
        for (qsizetype i = 0; i < length; ++i) {
            cutter.append(QByteArrayView(&byte, 1));
            // No line feed has arrived yet, so this call measures the cost of finding no complete
            // line.
            benchmark::DoNotOptimize(cutter.nextLine());
            cutter.finishRead();
        }
        cutter.append("\n");
        const auto line = cutter.nextLine();
        // The size must equal length exactly, as the line is handed out without its line feed.
        if (!line || line->size() != length)
            state.SkipWithError("the long line was not cut whole");
    }
    state.SetBytesProcessed(state.iterations() * length);
    state.SetComplexityN(length);
}
BENCHMARK(BM_LongLineOneBytePerRead)
    ->RangeMultiplier(2)
    ->Range(mebibyte, 8 * mebibyte)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
