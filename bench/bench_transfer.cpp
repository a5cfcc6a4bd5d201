// Payload rate of range reads and chunked transfers over the real TLS link on loopback,
// against the raw rate of the same kind of link: openssl s_client moving the same number
// of bytes to openssl s_server. Both ends read what s_server prints, so the two differ
// only in what the helper adds (JSON, base64, its threads and event loop). Run the raw
// benchmark first (registration order does it); the others report `vs_raw`, their rate
// divided by the raw one.
#include "protocol/pairing.h"
#include "protocol/wire.h"
#include "server/files/linux_file_services.h"
#include "server/server.h"
#include "server/server_fixture.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace kest;

constexpr qint64 mebibyte = 1024 * 1024;
constexpr qint64 payloadBytes = 32 * mebibyte; // per iteration
const QByteArray keyHex = QByteArray(32, '\x5a').toHex();
double rawBytesPerSecond = 0;

// Wall time of the timed parts only, so the rate leaves out the set-up between rounds.
class Stopwatch {
public:
    void start() { timer.start(); }
    void stop() { total += timer.nsecsElapsed(); }
    double bytesPerSecond(benchmark::State &state) const
    {
        return total > 0 ? double(state.iterations()) * payloadBytes * 1e9 / double(total) : 0;
    }

private:
    QElapsedTimer timer;
    qint64 total = 0;
};

// The payload rate in MiB/s and, once the raw link was measured, its share of that rate.
void report(benchmark::State &state, const Stopwatch &watch)
{
    const double rate = watch.bytesPerSecond(state);
    state.SetBytesProcessed(state.iterations() * payloadBytes);
    state.counters["payload_MiB_s"] = rate / mebibyte;
    if (rawBytesPerSecond > 0)
        state.counters["vs_raw"] = rate / rawBytesPerSecond;
}

// Runs the event loop until the condition holds; false after 30 s.
template<class Condition>
bool spinUntil(Condition condition)
{
    QDeadlineTimer deadline(30'000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// openssl s_server with the link's PSK on a free loopback port; counts what it prints
// after `reset` (bytes and line ends).
class PskServer {
public:
    PskServer()
    {
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] { take(); });
        process.start(QStringLiteral("openssl"),
                      {"s_server", "-accept", "127.0.0.1:0", "-nocert", "-psk", QString::fromLatin1(keyHex),
                       "-psk_identity", "plorvane", "-cipher", "PSK-AES128-GCM-SHA256", "-tls1_2"});
        spinUntil([this] { return port != 0 || process.state() == QProcess::NotRunning; });
    }
    ~PskServer()
    {
        process.disconnect();
        process.kill();
        process.waitForFinished(5000);
    }
    void reset()
    {
        bytes = 0;
        lines = 0;
    }
    void send(const QByteArray &line) { process.write(line); }

    QProcess process;
    quint16 port = 0;
    qint64 bytes = 0;
    qint64 lines = 0;
    bool connected = false;
    bool sawSnapshotEnd = false; // the last message a newly ready link is sent

private:
    void take()
    {
        const QByteArray out = process.readAllStandardOutput();
        bytes += out.size();
        lines += out.count('\n');
        sawSnapshotEnd = sawSnapshotEnd || out.contains("\"musicApp\"");
        if (port == 0 || !connected) {
            header += out;
            static const QRegularExpression accept(QStringLiteral("ACCEPT 127\\.0\\.0\\.1:(\\d+)"));
            if (const auto m = accept.match(QString::fromLatin1(header)); m.hasMatch())
                port = m.captured(1).toUShort();
            connected = header.contains("CIPHER is");
        }
    }
    QByteArray header;
};

void BM_RawTlsLink(benchmark::State &state)
{
    PskServer server;
    QProcess client;
    client.start(QStringLiteral("openssl"),
                 {"s_client", "-connect", QStringLiteral("127.0.0.1:%1").arg(server.port), "-psk",
                  QString::fromLatin1(keyHex), "-psk_identity", "plorvane", "-cipher", "PSK-AES128-GCM-SHA256",
                  "-tls1_2", "-quiet"});
    if (!spinUntil([&] { return server.connected; })) {
        state.SkipWithError("no s_client connection");
        return;
    }
    // Lines of 1 MiB, as the chunks are.
    QByteArray stream;
    for (qint64 i = 0; i < payloadBytes / mebibyte; ++i)
        stream += QByteArray(mebibyte - 1, 'x') + '\n';
    server.reset();
    Stopwatch watch;
    for (auto _ : state) {
        const qint64 target = server.bytes + stream.size();
        watch.start();
        client.write(stream);
        const bool arrived = spinUntil([&] { return server.bytes >= target; });
        watch.stop();
        if (!arrived) {
            state.SkipWithError("the bytes did not arrive");
            break;
        }
    }
    rawBytesPerSecond = watch.bytesPerSecond(state);
    report(state, watch);
    client.kill();
    client.waitForFinished(5000);
}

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
        fakes.discovery->advertise(endpoint, ServiceAddress{QHostAddress(QHostAddress::LocalHost), tablet.port});
        server->connect(endpoint);
        // The snapshot of a ready link ends with musicApp; then the rescan it started.
        ok = spinUntil([&] { return tablet.sawSnapshotEnd; });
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

void BM_FetchChunkOverLink(benchmark::State &state)
{
    LinkedServer linked;
    if (!linked.ok) {
        state.SkipWithError("the link did not become ready");
        return;
    }
    const qint64 chunks = payloadBytes / mebibyte;
    const QByteArray file(payloadBytes, 'c');
    Stopwatch watch;
    for (auto _ : state) {
        state.PauseTiming();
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
        state.ResumeTiming();
        watch.start();
        const bool arrived = linked.exchange(requests, state.range(0));
        watch.stop();
        if (!arrived) {
            state.SkipWithError("the chunks did not arrive");
            break;
        }
    }
    report(state, watch);
}

void BM_ReadRangeOverLink(benchmark::State &state)
{
    LinkedServer linked;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("track.mp3"));
    QFile f(path);
    if (!linked.ok || !f.open(QIODevice::WriteOnly) || f.write(QByteArray(payloadBytes, 'r')) != payloadBytes) {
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
    Stopwatch watch;
    for (auto _ : state) {
        watch.start();
        const bool arrived = linked.exchange(requests, state.range(0));
        watch.stop();
        if (!arrived) {
            state.SkipWithError("the ranges did not arrive");
            break;
        }
    }
    report(state, watch);
}

} // namespace

BENCHMARK(BM_RawTlsLink)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
// The argument: requests in flight (4: a few chunks ahead; 32: the whole file at once).
BENCHMARK(BM_FetchChunkOverLink)->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ReadRangeOverLink)->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
