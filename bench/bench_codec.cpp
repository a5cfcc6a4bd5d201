// Cost of the wire model's JSON form: a status message as the helper sends it every
// 2 s, and a preview whose inline file (up to 1,000,000 bytes, 1.2 MB as Base64) is the
// largest field a message carries. Each is encoded to an envelope line and decoded back;
// the preview's decode is printed beside a plain Qt parse of the same line, and each line's
// strict syntax check, the part of the decode before Qt's parser, on its own.
#include "protocol/json/syntax_check.h"
#include "protocol/model/envelope.h"
#include "protocol/model/message.h"

#include <benchmark/benchmark.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

namespace {

using namespace kest;

Message statusMessage()
{
    MacStatus s;
    s.cpu = 0.231;
    s.gpu = 0.07;
    s.memory = 0.62;
    s.memoryUsedGB = 19.8;
    s.memoryTotalGB = 32;
    s.cpuUser = 0.15;
    s.cpuSystem = 0.081;
    s.memWiredGB = 3.2;
    s.memAppGB = 11.4;
    s.memCompressedGB = 0.9;
    s.memCacheGB = 7.7;
    s.memFreeGB = 12.2;
    s.chip = QStringLiteral("AMD Ryzen 7 7840U w/ Radeon 780M Graphics");
    s.netInBps = 123456.5;
    s.netOutBps = 7890.25;
    s.ip = QStringLiteral("192.168.1.23");
    s.interface = QStringLiteral("wlp1s0");
    s.interfaces = QList<NetInterface>{
        {QStringLiteral("wlp1s0"), QStringLiteral("Wi-Fi"), QStringLiteral("192.168.1.23"), 123456.5, 7890.25},
        {QStringLiteral("enp2s0"), QStringLiteral("Ethernet"), QStringLiteral("10.0.0.4"), 0, 0},
    };
    s.name = QStringLiteral("작업용 데스크톱");
    s.model = QStringLiteral("ThinkPad T14 Gen 4");
    s.uptime = 86400 * 3 + 1234;
    return msg::Status{s};
}

Message previewMessage(qsizetype fileBytes)
{
    QByteArray file(fileBytes, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (qsizetype i = 0; i < file.size(); ++i)
        file[i] = char(generator.bounded(256));
    PreviewData p;
    p.path = QStringLiteral("/home/user/음악/노래.mp3");
    p.name = QStringLiteral("노래.mp3");
    p.file = file;
    p.fileName = QStringLiteral("노래.mp3");
    p.audioType = QStringLiteral("public.mp3");
    p.size = fileBytes;
    return msg::PreviewData{p};
}

void encode(benchmark::State &state, const Message &message)
{
    qsizetype bytes = 0;
    for (auto _ : state) {
        const auto line = encodeEnvelopeLine(message);
        bytes = line ? line->size() : 0;
        benchmark::DoNotOptimize(line);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["lineBytes"] = double(bytes);
}

void decode(benchmark::State &state, const Message &message)
{
    const QByteArray line = encodeEnvelopeLine(message).value().chopped(1); // without its line feed
    for (auto _ : state) {
        auto decoded = Envelope::decode(line);
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(state.iterations() * line.size());
}

// The floor for a decode: Qt's own parse of the same line and its own Base64 decode of the
// file's text, with no checking of types or of the Base64 itself.
void plainQtDecode(benchmark::State &state, const Message &message)
{
    const QByteArray line = encodeEnvelopeLine(message).value().chopped(1);
    qsizetype fileBytes = 0;
    for (auto _ : state) {
        const QJsonObject preview = QJsonDocument::fromJson(line)
                                        .object()
                                        .value(QLatin1String("msg"))
                                        .toObject()
                                        .value(QLatin1String("previewData"))
                                        .toObject()
                                        .value(QLatin1String("_0"))
                                        .toObject();
        QByteArray file = QByteArray::fromBase64(preview.value(QLatin1String("file")).toString().toLatin1());
        fileBytes = file.size();
        benchmark::DoNotOptimize(file);
    }
    if (fileBytes == 0)
        state.SkipWithError("the line holds no file");
    state.SetBytesProcessed(state.iterations() * line.size());
}

void syntaxCheck(benchmark::State &state, const Message &message)
{
    const QByteArray line = encodeEnvelopeLine(message).value().chopped(1);
    for (auto _ : state) {
        bool json = json::isJsonText(line);
        benchmark::DoNotOptimize(json);
    }
    if (!json::isJsonText(line))
        state.SkipWithError("the line is not JSON");
    state.SetBytesProcessed(state.iterations() * line.size());
}

void BM_EncodeStatus(benchmark::State &state) { encode(state, statusMessage()); }
void BM_DecodeStatus(benchmark::State &state) { decode(state, statusMessage()); }
void BM_EncodeInlinePreview(benchmark::State &state) { encode(state, previewMessage(1'000'000)); }
void BM_DecodeInlinePreview(benchmark::State &state) { decode(state, previewMessage(1'000'000)); }
void BM_PlainQtParseInlinePreview(benchmark::State &state) { plainQtDecode(state, previewMessage(1'000'000)); }
void BM_SyntaxCheckStatus(benchmark::State &state) { syntaxCheck(state, statusMessage()); }
void BM_SyntaxCheckInlinePreview(benchmark::State &state) { syntaxCheck(state, previewMessage(1'000'000)); }

BENCHMARK(BM_EncodeStatus)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeStatus)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeInlinePreview)->Unit(benchmark::kMillisecond);
// The decode should stay within 1.5 times the plain parse printed beside it.
BENCHMARK(BM_DecodeInlinePreview)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainQtParseInlinePreview)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyntaxCheckStatus)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SyntaxCheckInlinePreview)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
