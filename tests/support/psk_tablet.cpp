/*
 * Runs the openssl command-line tool as the far end of a TLS-PSK link and turns its printed text
 * into test data. The constructor starts the server and returns once its port is known. From then
 * on, process output reaches the two take functions through the event loop, which cut it into
 * lines and sort these into messages, handshake times and endings. Tests must therefore keep the
 * event loop running, or the accessors show stale data.
 */
#include "support/psk_tablet.h"

#include "support/wait.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>

namespace kest::test {

using namespace std::chrono_literals;

QByteArray opensslKeyHex(const QByteArray &code, const QByteArray &salt)
{
    // Each derivation starts a process and runs 200,000 rounds, so results are kept for the life
    // of the test executable. A failure returns before the insert and is tried again on the next
    // call.
    static QMap<QByteArray, QByteArray> cache;
    // The zero byte keeps pairs apart that would join to the same text, such as "12" with "3" and
    // "1" with "23".
    const QByteArray cacheKey = code + '\0' + salt;
    if (const auto found = cache.constFind(cacheKey); found != cache.cend())
        return *found;
    QProcess kdf;
    kdf.start(QStringLiteral("openssl"),
              {"kdf", "-keylen", "32", "-kdfopt", "digest:SHA256", "-kdfopt", "pass:" + QString::fromLatin1(code),
               "-kdfopt", "salt:" + QString::fromLatin1(salt), "-kdfopt", "iter:200000", "PBKDF2"});
    if (!kdf.waitForFinished(60000) || kdf.exitCode() != 0)
        return {};
    // openssl prints the bytes as colon-separated pairs; without the colons, 32 bytes give 64 hex
    // digits.
    const QByteArray hex = kdf.readAllStandardOutput().trimmed().replace(":", "");
    cache.insert(cacheKey, hex);
    return hex;
}

PskTablet::PskTablet(const QByteArray &keyHex)
{
    clock.start();
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] { takeOutput(); });
    QObject::connect(&process, &QProcess::readyReadStandardError, [this] { takeErrors(); });
    QObject::connect(&pinger, &QTimer::timeout, [this] { send(R"({"v":1,"msg":{"ping":{}}})"); });
    // Without -quiet or -brief it announces its port, every handshake ("CIPHER
    // is") and the end of every connection; a failed handshake shows up as
    // "ERROR" on standard error.
    process.start(QStringLiteral("openssl"),
                  {"s_server", "-accept", "127.0.0.1:0", "-nocert", "-psk", QString::fromLatin1(keyHex),
                   "-psk_identity", "plorvane", "-cipher", "PSK-AES128-GCM-SHA256", "-tls1_2"});
    // Waiting runs the event loop, which lets takeOutput set the port. If openssl is missing or
    // exits early, the wait ends at once and listening() stays false.
    waitUntil([this] { return listenPort != 0 || process.state() == QProcess::NotRunning; }, 10s);
}

PskTablet::~PskTablet()
{
    pinger.stop();
    // The handlers write to members declared after the process, which are destroyed before it, so
    // they are cut off before the kill can deliver more output.
    process.disconnect();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
}

void PskTablet::send(const QByteArray &line)
{
    process.write(line.endsWith('\n') ? line : line + '\n');
}

void PskTablet::pingEvery(int periodMs)
{
    if (periodMs > 0)
        pinger.start(periodMs);
    else
        pinger.stop();
}

QStringList PskTablet::kinds() const
{
    QStringList names;
    for (const QByteArray &line : received) {
        // A line that is not JSON, or whose "msg" does not hold exactly one case, becomes "?", so
        // the list keeps one entry per received line. {"v":1,"msg":{"ping":{}}} gives "ping".
        const QJsonObject message = QJsonDocument::fromJson(line).object().value(QLatin1String("msg")).toObject();
        names.append(message.size() == 1 ? message.keys().first() : QStringLiteral("?"));
    }
    return names;
}

void PskTablet::takeOutput()
{
    static const QRegularExpression accept(QStringLiteral("^ACCEPT 127\\.0\\.0\\.1:(\\d+)$"));
    outBuffer += process.readAllStandardOutput();
    qsizetype end;
    // A read can stop in the middle of a line; the unfinished rest stays in the buffer until its
    // newline arrives.
    while ((end = outBuffer.indexOf('\n')) >= 0) {
        const QByteArray line = outBuffer.left(end);
        outBuffer.remove(0, end + 1);
        // What the helper sends arrives as it is; s_server's own notes start
        // lines of their own, but a line cut off by the end of a connection
        // can have one stuck to its end.
        if (const qsizetype start = line.indexOf(R"({"v":)"); start >= 0) {
            received.append(line.mid(start));
        } else if (line.startsWith("CIPHER is")) {
            succeeded.append(clock.elapsed());
        } else if (line == "ERROR" || line == "DONE" || line.startsWith("CONNECTION CLOSED")) {
            ++endings;
        } else if (const auto match = accept.match(QString::fromLatin1(line)); match.hasMatch()) {
            listenPort = match.captured(1).toUShort();
        }
    }
}

void PskTablet::takeErrors()
{
    errBuffer += process.readAllStandardError();
    qsizetype end;
    while ((end = errBuffer.indexOf('\n')) >= 0) {
        const QByteArray line = errBuffer.left(end);
        errBuffer.remove(0, end + 1);
        if (line == "ERROR")
            failed.append(clock.elapsed());
    }
}

} // namespace kest::test
