// Payload rate of range reads and chunked transfers over the real TLS link on loopback,
// side by side with the raw rate of the same kind of link: openssl s_client moving the
// same number of bytes to openssl s_server. Both ends read what s_server prints, so the
// two differ only in what the helper adds (JSON, base64, its threads and event loop).
// Each iteration is one raw run followed by one run over the helper's link (A B A B ...),
// so the machine's drift lands in both; `vs_raw` is the median of the per-pair ratios,
// `vs_raw_min` and `vs_raw_max` their spread. `helper_cpu_ms_per_MiB` is the CPU time the
// helper's threads spend per MiB moved: its cost, which a busy machine does not blur.
// `floor_cpu_ms_per_MiB` beside it is the least that moving can cost on this machine: the
// same bytes made Base64 a MiB at a time and sealed with AES-128-GCM in 16 KiB records, as
// TLS does, in this process.
#include "protocol/json/base64.h"
#include "protocol/pairing.h"
#include "protocol/wire.h"
#include "server/files/linux_file_services.h"
#include "server/server.h"
#include "server/server_fixture.h"

#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <openssl/evp.h>

#include <algorithm>
#include <ctime>
#include <atomic>
#include <memory>
#include <vector>

namespace {

using namespace kest;

constexpr qint64 mebibyte = 1024 * 1024;
constexpr qint64 payloadBytes = 32 * mebibyte; // per iteration
constexpr int pairs = 9; // raw and link runs per benchmark, alternating
const QByteArray keyHex = QByteArray(32, '\x5a').toHex();

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs the event loop until the condition holds; false after 30 s. It sleeps between
// events: the tablets' readers wake it when their counts change.
template<class Condition>
bool spinUntil(Condition condition)
{
    QDeadlineTimer deadline(30'000);
    QTimer tick; // bounds each sleep
    tick.start(50);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void wakeMainThread()
{
    if (QAbstractEventDispatcher *dispatcher = QCoreApplication::instance()->thread()->eventDispatcher())
        dispatcher->wakeUp();
}

// openssl s_server with the link's PSK on a free loopback port; counts what it prints
// after `reset` (bytes and line ends). Its output is read on a thread of its own: the
// tablet is a device of its own, and the bench's main thread is the helper's.
class PskServer {
public:
    PskServer()
    {
        reader.moveToThread(&readerThread);
        readerThread.start();
        QMetaObject::invokeMethod(
            &reader,
            [this] {
                process = new QProcess(&reader);
                QObject::connect(process, &QProcess::readyReadStandardOutput, [this] { take(); });
                process->start(QStringLiteral("openssl"),
                               {"s_server", "-accept", "127.0.0.1:0", "-nocert", "-psk", QString::fromLatin1(keyHex),
                                "-psk_identity", "plorvane", "-cipher", "PSK-AES128-GCM-SHA256", "-tls1_2"});
                process->waitForStarted();
            },
            Qt::BlockingQueuedConnection);
        spinUntil([this] { return port != 0 || ended; });
    }
    ~PskServer()
    {
        QMetaObject::invokeMethod(
            &reader,
            [this] {
                process->disconnect();
                process->kill();
                process->waitForFinished(5000);
                delete process;
            },
            Qt::BlockingQueuedConnection);
        readerThread.quit();
        readerThread.wait();
    }
    void reset()
    {
        bytes = 0;
        lines = 0;
    }
    // CPU seconds its reader has used, so the helper's own can be told apart.
    double readerCpuSeconds()
    {
        double seconds = 0;
        QMetaObject::invokeMethod(&reader, [&] { seconds = cpuSeconds(CLOCK_THREAD_CPUTIME_ID); },
                                  Qt::BlockingQueuedConnection);
        return seconds;
    }
    void send(const QByteArray &line)
    {
        QMetaObject::invokeMethod(&reader, [this, line] { process->write(line); });
    }

    std::atomic<quint16> port = 0;
    std::atomic<qint64> bytes = 0;
    std::atomic<qint64> lines = 0;
    std::atomic<bool> connected = false;
    std::atomic<bool> sawSnapshotEnd = false; // the last message a newly ready link is sent
    std::atomic<bool> ended = false;

private:
    void take()
    {
        const QByteArray out = process->readAllStandardOutput();
        bytes += out.size();
        lines += out.count('\n');
        if (!sawSnapshotEnd && out.contains("\"musicApp\""))
            sawSnapshotEnd = true;
        if (port == 0 || !connected) {
            header += out;
            static const QRegularExpression accept(QStringLiteral("ACCEPT 127\\.0\\.0\\.1:(\\d+)"));
            if (const auto m = accept.match(QString::fromLatin1(header)); m.hasMatch())
                port = m.captured(1).toUShort();
            connected = header.contains("CIPHER is");
        }
        ended = process->state() == QProcess::NotRunning;
        wakeMainThread();
    }

    QThread readerThread;
    QObject reader; // lives on readerThread
    QProcess *process = nullptr;
    QByteArray header;
};

// CPU milliseconds a MiB of `payload` takes to be made Base64 and sealed, on this thread;
// the median of a few passes.
double floorCpuMsPerMiB(const QByteArray &payload)
{
    constexpr qsizetype tlsRecordBytes = 16 * 1024;
    const unsigned char key[16] = {};
    unsigned char iv[12] = {};
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    QByteArray encoded;
    QByteArray sealed(tlsRecordBytes + 16, Qt::Uninitialized);
    std::vector<double> passes;
    for (int pass = 0; pass < 5; ++pass) {
        const double before = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        for (qsizetype line = 0; line < payload.size(); line += mebibyte) {
            encoded.resize(0);
            json::appendBase64(encoded, QByteArrayView(payload).sliced(line, std::min(mebibyte, payload.size() - line)));
            for (qsizetype record = 0; record < encoded.size(); record += tlsRecordBytes) {
                int written = 0;
                ++iv[11];
                EVP_EncryptInit_ex(context, EVP_aes_128_gcm(), nullptr, key, iv);
                EVP_EncryptUpdate(context, reinterpret_cast<unsigned char *>(sealed.data()), &written,
                                  reinterpret_cast<const unsigned char *>(encoded.constData() + record),
                                  int(std::min(tlsRecordBytes, encoded.size() - record)));
                EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char *>(sealed.data()) + written, &written);
                EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, 16, sealed.data());
            }
        }
        passes.push_back((cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - before) * 1000 * mebibyte / double(payload.size()));
    }
    EVP_CIPHER_CTX_free(context);
    return median(passes);
}

// The raw link: s_client writing lines of 1 MiB, as the chunks are, to s_server.
class RawLink {
public:
    RawLink()
    {
        client.start(QStringLiteral("openssl"),
                     {"s_client", "-connect", QStringLiteral("127.0.0.1:%1").arg(server.port.load()), "-psk",
                      QString::fromLatin1(keyHex), "-psk_identity", "plorvane", "-cipher",
                      "PSK-AES128-GCM-SHA256", "-tls1_2", "-quiet"});
        ok = spinUntil([&] { return server.connected.load(); });
        for (qint64 i = 0; i < payloadBytes / mebibyte; ++i)
            stream += QByteArray(mebibyte - 1, 'x') + '\n';
    }
    ~RawLink()
    {
        client.kill();
        client.waitForFinished(5000);
    }

    // Seconds to move the payload once; negative when it did not arrive.
    double run()
    {
        const qint64 target = server.bytes + stream.size();
        QElapsedTimer timer;
        timer.start();
        client.write(stream);
        const bool arrived = spinUntil([&] { return server.bytes >= target; });
        return arrived ? double(timer.nsecsElapsed()) / 1e9 : -1;
    }

    bool ok = false;

private:
    PskServer server;
    QProcess client;
    QByteArray stream;
};

// A server with one link to s_server, its sidebar "/" and the Linux file services.
struct LinkedServer {
    LinkedServer()
    {
        ServerPlatform platform = fakes.platform();
        platform.files = linuxFileServices();
        server = std::make_unique<Server>(platform);
        DesktopItem root;
        root.path = root.name = QStringLiteral("/");
        root.kind = DesktopItem::kindVolume.toString();
        server->setDesktop({root});
        server->setPairingKey(QByteArray::fromHex(keyHex));
        // As start-up leaves them, so the pushes of a ready link go out.
        server->installSourceCallbacks();
        fakes.discovery->advertise(endpoint, ServiceAddress{QHostAddress(QHostAddress::LocalHost), tablet.port.load()});
        server->connect(endpoint);
        // The snapshot of a ready link ends with musicApp; then the rescan it started.
        ok = spinUntil([&] { return tablet.sawSnapshotEnd.load(); });
        server->userInitiatedPool().waitForDone();
        QDeadlineTimer settle(500);
        spinUntil([&] { return settle.hasExpired(); });
        tablet.reset();
    }

    // Sends the request lines, keeping `window` of them unanswered at most (a tablet pulls
    // a file a few chunks ahead), and waits for one reply line each.
    bool exchange(const QList<QByteArray> &requests, qint64 window)
    {
        const qint64 first = tablet.lines;
        qint64 sent = 0;
        while (tablet.lines - first < requests.size()) {
            while (sent < requests.size() && sent - (tablet.lines - first) < window)
                tablet.send(requests.at(sent++));
            const qint64 answered = tablet.lines;
            if (!spinUntil([&] { return tablet.lines > answered; }))
                return false;
        }
        return true;
    }

    PskServer tablet;
    test::FakeServerPlatform fakes;
    std::unique_ptr<Server> server;
    const Endpoint endpoint{QStringLiteral("bench"), QStringLiteral("_morvanel._tcp"), QStringLiteral("local")};
    bool ok = false;
};

// Alternates a raw run and a run of `linkRun` (seconds to move the payload over the
// helper's link, negative on failure) for each iteration, and reports the median rates
// and the median and spread of their per-pair ratio.
template<class LinkRun>
void sideBySide(benchmark::State &state, PskServer &tablet, const QByteArray &payload, LinkRun linkRun)
{
    RawLink raw;
    if (!raw.ok) {
        state.SkipWithError("no s_client connection");
        return;
    }
    std::vector<double> rawRates, linkRates, ratios, helperCpu;
    for (auto _ : state) {
        const double rawSeconds = raw.run();
        const double cpuBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - tablet.readerCpuSeconds();
        const double linkSeconds = linkRun();
        helperCpu.push_back((cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - tablet.readerCpuSeconds() - cpuBefore) * 1000
                            * mebibyte / double(payloadBytes));
        if (rawSeconds <= 0 || linkSeconds <= 0) {
            state.SkipWithError("the bytes did not arrive");
            return;
        }
        rawRates.push_back(double(payloadBytes) / rawSeconds / mebibyte);
        linkRates.push_back(double(payloadBytes) / linkSeconds / mebibyte);
        ratios.push_back(rawSeconds / linkSeconds);
    }
    state.SetBytesProcessed(state.iterations() * payloadBytes * 2);
    state.counters["raw_MiB_s"] = median(rawRates);
    state.counters["link_MiB_s"] = median(linkRates);
    state.counters["vs_raw"] = median(ratios);
    state.counters["vs_raw_min"] = *std::min_element(ratios.cbegin(), ratios.cend());
    state.counters["vs_raw_max"] = *std::max_element(ratios.cbegin(), ratios.cend());
    // The helper's CPU time per MiB moved (its threads, not the tablet's reader): what the
    // link costs, whatever else the machine is busy with.
    state.counters["helper_cpu_ms_per_MiB"] = median(helperCpu);
    state.counters["floor_cpu_ms_per_MiB"] = floorCpuMsPerMiB(payload);
}

void BM_FetchChunkOverLink(benchmark::State &state)
{
    LinkedServer linked;
    if (!linked.ok) {
        state.SkipWithError("the link did not become ready");
        return;
    }
    const qint64 chunks = payloadBytes / mebibyte;
    const QByteArray file(payloadBytes, 'c');
    sideBySide(state, linked.tablet, file, [&]() -> double {
        PreviewData record;
        record.file = file;
        linked.server->sendPreview(record, nullptr);
        const QString id = linked.server->transfers().cbegin().key();
        QList<QByteArray> requests;
        for (qint64 i = 0; i < chunks; ++i)
            requests += QStringLiteral(R"({"v":1,"msg":{"fetchChunk":{"id":"%1","offset":%2,"length":%3}}})"
                                       "\n")
                            .arg(id)
                            .arg(i * mebibyte)
                            .arg(mebibyte)
                            .toLatin1();
        QElapsedTimer timer;
        timer.start();
        const bool arrived = linked.exchange(requests, state.range(0));
        return arrived ? double(timer.nsecsElapsed()) / 1e9 : -1;
    });
}

void BM_ReadRangeOverLink(benchmark::State &state)
{
    LinkedServer linked;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("track.mp3"));
    QFile f(path);
    const QByteArray content(payloadBytes, 'r');
    if (!linked.ok || !f.open(QIODevice::WriteOnly) || f.write(content) != payloadBytes) {
        state.SkipWithError("no link or no file");
        return;
    }
    f.close();
    const qint64 ranges = payloadBytes / mebibyte;
    QList<QByteArray> requests;
    for (qint64 i = 0; i < ranges; ++i)
        requests += QStringLiteral(R"({"v":1,"msg":{"readRange":{"path":"%1","offset":%2,"length":%3}}})"
                                   "\n")
                        .arg(path)
                        .arg(i * mebibyte)
                        .arg(mebibyte)
                        .toLatin1();
    sideBySide(state, linked.tablet, content, [&]() -> double {
        QElapsedTimer timer;
        timer.start();
        const bool arrived = linked.exchange(requests, state.range(0));
        return arrived ? double(timer.nsecsElapsed()) / 1e9 : -1;
    });
}

} // namespace

// The argument: requests in flight (4: a few chunks ahead; 32: the whole file at once).
BENCHMARK(BM_FetchChunkOverLink)->Arg(4)->Arg(32)->Iterations(pairs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadRangeOverLink)->Arg(4)->Arg(32)->Iterations(pairs)->Unit(benchmark::kMillisecond)->UseRealTime();
