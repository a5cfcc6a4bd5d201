/*
 * Drives an openssl s_server process as the TLS peer for connection tests. start launches it and
 * learns the chosen port from its output; after that, bytes written to its standard input go to
 * the client, and output gathers what it prints, including the client's lines.
 */
#include "psk_test_server.h"

#include "support/wait.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>

namespace kest::test {

quint16 freeLoopbackPort()
{
    // Port 0 lets the system choose; the probe stops listening when it goes out of scope on
    // return.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

PskTestServer::PskTestServer(QByteArray keyHex, QStringList versionOptions, QStringList extraOptions)
    : keyHex(std::move(keyHex)), versionOptions(std::move(versionOptions)), extraOptions(std::move(extraOptions))
{
}

PskTestServer::~PskTestServer()
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
}

bool PskTestServer::start()
{
    QStringList arguments{"s_server", "-accept", "127.0.0.1:0", "-nocert", "-psk", QString::fromLatin1(keyHex),
                          "-psk_identity", "plorvane", "-cipher", "PSK-AES128-GCM-SHA256", "-naccept", "1"};
    arguments += versionOptions;
    arguments += extraOptions;
    process.start("openssl", arguments);
    if (!process.waitForStarted(10000))
        return false;
    static const QRegularExpression accept(QStringLiteral("ACCEPT 127\\.0\\.0\\.1:(\\d+)\n"));
    QRegularExpressionMatch match;
    // An early exit of the process also ends the wait, so bad options fail at once instead of
    // after 30 seconds.
    waitUntil(
        [&] {
            match = accept.match(QString::fromLatin1(output()));
            return match.hasMatch() || process.state() == QProcess::NotRunning;
        },
        std::chrono::seconds(30));
    listenPort = match.hasMatch() ? match.captured(1).toUShort() : 0;
    return listenPort != 0;
}

void PskTestServer::send(const QByteArray &bytes)
{
    process.write(bytes);
    process.waitForBytesWritten(5000);
}

void PskTestServer::endInput()
{
    process.closeWriteChannel();
}

QByteArray PskTestServer::output()
{
    // Reading drains the process buffer, so the text is accumulated and each call returns
    // everything since the start.
    collected += process.readAllStandardOutput();
    return collected;
}

QList<QByteArray> PskTestServer::linesFromClient()
{
    QList<QByteArray> lines;
    // Envelope lines start with a brace, which separates them from the tool's own messages.
    for (const QByteArray &line : output().split('\n'))
        if (line.startsWith('{'))
            lines.append(line);
    return lines;
}

} // namespace kest::test
