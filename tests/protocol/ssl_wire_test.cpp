/*
 * Runs a Wire over an SslConnection against a real openssl server and checks the events and lines
 * that come out at each end. The fixture derives the client's key, connects, and records callbacks
 * in a shared log; the tests wait for an event in that log or for text from the server, then
 * compare the whole sequence. Covered are framing, order, closing, failed handshakes and the
 * offered cipher suite. The last test uses an SslConnection without a Wire to look at its thread.
 */
#include "psk_test_server.h"
#include "recording_wire.h"
#include "support/wait.h"

#include "protocol/pairing.h"
#include "protocol/ssl_connection.h"

#include <gtest/gtest.h>

#include <QThread>

#include <mutex>

namespace kest {
namespace {

using test::PskTestServer;
using test::WireLog;
using test::ping;
using test::pong;
using namespace std::chrono_literals;

// Room for a TLS handshake under a sanitizer on a busy machine.
constexpr auto patience = 30s;

// Both ends derive their key with this salt; a different one on either side would make every
// handshake fail.
constexpr char salt[] = "kest-test-salt-0019";

// The tablet's key comes from the openssl tool, the helper's from Pairing.
QByteArray keyHexFor(const QByteArray &code)
{
    return test::opensslKeyHex(code, salt);
}

TlsParameters parametersFor(const QByteArray &code)
{
    const auto key = Pairing::deriveKey(QString::fromLatin1(code), salt);
    // A code that deriveKey refuses turns into an empty key here, so it shows up as a failed
    // connection and not as a crash.
    return Pairing::tlsParameters(key.value_or(QByteArray()));
}

class SslWireTest : public ::testing::Test {
protected:
    // Returns before the handshake is done, so tests wait for an event before relying on the link.
    // The callbacks are in place before start, so the first state is logged too.
    void connectTo(quint16 port, const QByteArray &code = "ABCDEFGH")
    {
        wire = test::makeRecordingWire(std::make_shared<SslConnection>("127.0.0.1", port, parametersFor(code)), log);
        wire->start();
    }

    // Looks through the whole log, so an event that arrived before the call counts as well.
    bool waitForEvent(const QByteArray &event)
    {
        return test::waitUntil([&] { return log->events.contains(event); }, patience);
    }

    // The callbacks hold this log too, so it stays valid for as long as they do.
    std::shared_ptr<WireLog> log = std::make_shared<WireLog>();
    std::unique_ptr<Wire> wire;
};

TEST_F(SslWireTest, CarriesLinesBothWaysAndReportsAForeignVersion)
{
    PskTestServer server(keyHexFor("ABCDEFGH"));
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    connectTo(server.port());
    // Sent before the link is ready, so it has to be held back and still arrive as the server's
    // first line.
    wire->send(msg::Hello{"helper"});
    ASSERT_TRUE(waitForEvent("state:ready")) << log->events.join(' ').toStdString();
    EXPECT_TRUE(wire->isReadyNow());

    // Three lines arrive in one write. The middle one has version 2 and a msg that is no valid
    // message, yet it is reported by its version alone, and the pong after it is still read.
    server.send(QByteArray(ping) + "\n" + R"({"v":2,"msg":"x"})" + "\n" + pong + "\n");
    ASSERT_TRUE(waitForEvent("message:pong"));
    wire->send(msg::Pong{});
    ASSERT_TRUE(test::waitUntil([&] { return server.linesFromClient().size() == 2; }, patience))
        << server.output().toStdString();

    EXPECT_EQ(log->events,
              (QList<QByteArray>{"state:preparing", "state:ready", "message:ping", "mismatch:2", "message:pong"}));
    EXPECT_EQ(server.linesFromClient(),
              (QList<QByteArray>{R"({"v":1,"msg":{"hello":{"device":"helper"}}})", R"({"v":1,"msg":{"pong":{}}})"}));

    // Releasing the Wire mid-stream closes the socket on its own thread; what
    // was already on its way to the main thread is not delivered.
    server.send(QByteArray(ping) + "\n");
    wire.reset();
    // Counted after the release, so only deliveries that come later can change the number.
    const auto before = log->events.size();
    test::spin(200ms);
    EXPECT_EQ(log->events.size(), before);
}

// The socket is handed a large line a piece at a time, and each line is made only when
// the ones before it are on their way, on the link's own thread.
TEST_F(SslWireTest, LargeLinesLeaveWholeAndInOrderMadeOnTheLinksOwnThread)
{
    PskTestServer server(keyHexFor("ABCDEFGH"));
    ASSERT_TRUE(server.start());
    connectTo(server.port());
    // The makers list is filled on the link's thread and read on this one.
    std::mutex mutex;
    QStringList makers;
    QList<QByteArray> expected;
    // Written before the link is ready, and long after: both kinds wait their turn.
    for (int i = 0; i < 4; ++i) {
        // Long and short lines alternate: 3,000,000 letters a, ten b, 3,000,000 c, ten d. A short
        // line that overtook the long one before it would change the order.
        const QString device = QString(i % 2 ? 10 : 3'000'000, QChar(u'a' + i));
        if (i == 2)
            ASSERT_TRUE(waitForEvent("state:ready"));
        wire->sendMade(device.size(), [&mutex, &makers, device] {
            std::lock_guard lock(mutex);
            makers.append(QThread::currentThread()->objectName());
            return Message(msg::Hello{device});
        });
        expected.append(R"({"v":1,"msg":{"hello":{"device":")" + device.toLatin1() + R"("}}})");
    }
    ASSERT_TRUE(test::waitUntil([&] { return server.linesFromClient().size() == 4; }, patience));
    // Compared as a plain condition, so a failure doesn't print millions of characters.
    EXPECT_TRUE(server.linesFromClient() == expected);
    std::lock_guard lock(mutex);
    EXPECT_EQ(makers, QStringList(4, QStringLiteral("wire")));
}

TEST_F(SslWireTest, JoinsALineSplitAcrossRecordsAndDropsEmptyLines)
{
    PskTestServer server(keyHexFor("ABCDEFGH"));
    ASSERT_TRUE(server.start());
    connectTo(server.port());
    ASSERT_TRUE(waitForEvent("state:ready"));

    server.send(R"({"v":1,"msg":{"pi)");
    // The pause lets the first half go out in a record of its own before the rest is written.
    test::spin(300ms);
    // The carriage return before the newline is tolerated, and the empty line after it leaves no
    // event in the log.
    server.send(QByteArray(R"(ng":{}}})") + "\r\n\n" + pong + "\n");
    ASSERT_TRUE(waitForEvent("message:pong"));
    EXPECT_EQ(log->events, (QList<QByteArray>{"state:preparing", "state:ready", "message:ping", "message:pong"}));
}

TEST_F(SslWireTest, PeerCloseDeliversTheLastLineDropsThePartialAndCancels)
{
    PskTestServer server(keyHexFor("ABCDEFGH"));
    ASSERT_TRUE(server.start());
    connectTo(server.port());
    ASSERT_TRUE(waitForEvent("state:ready"));

    server.send(QByteArray(ping) + "\n" + R"({"v":1,"msg":{"po)");
    server.endInput();
    // Waiting for either final state lets a wrong one show up in the comparison below instead of
    // as a timeout.
    ASSERT_TRUE(test::waitUntil(
        [&] { return log->events.contains("state:cancelled") || log->events.contains("state:failed"); }, patience));
    EXPECT_EQ(log->events, (QList<QByteArray>{"state:preparing", "state:ready", "message:ping", "state:cancelled"}));
}

TEST_F(SslWireTest, AWrongKeyFailsTheHandshake)
{
    PskTestServer server(keyHexFor("ABCDEFGH"));
    ASSERT_TRUE(server.start());
    // Only the last character differs, and J is in the alphabet too, so a full key is derived but
    // doesn't match the server's.
    connectTo(server.port(), "ABCDEFGJ");
    ASSERT_TRUE(waitForEvent("state:failed")) << log->events.join(' ').toStdString();
    EXPECT_EQ(log->events, (QList<QByteArray>{"state:preparing", "state:failed"}));
}

TEST_F(SslWireTest, ATls13OnlyPeerFailsTheHandshake)
{
    // This option limits the server to TLS 1.3, which leaves no version in common with the client.
    PskTestServer server(keyHexFor("ABCDEFGH"), {"-tls1_3"});
    ASSERT_TRUE(server.start());
    connectTo(server.port());
    ASSERT_TRUE(waitForEvent("state:failed")) << log->events.join(' ').toStdString();
    EXPECT_FALSE(log->events.contains("state:ready"));
}

TEST_F(SslWireTest, ARefusedConnectionFails)
{
    connectTo(test::freeLoopbackPort());
    ASSERT_TRUE(waitForEvent("state:failed"));
    EXPECT_EQ(log->events, (QList<QByteArray>{"state:preparing", "state:failed"}));
}

TEST_F(SslWireTest, OffersOnlyThePskSuiteOverTls12WithTheSharedIdentity)
{
    // With -trace the server also prints the handshake messages, which the checks below read from
    // its output.
    PskTestServer server(keyHexFor("ABCDEFGH"), {"-tls1_2"}, {"-trace"});
    ASSERT_TRUE(server.start());
    connectTo(server.port());
    ASSERT_TRUE(waitForEvent("state:ready"));
    // The client can be ready before the trace has come through the pipe. The identity is sent
    // after the ClientHello, so once it shows, the hello is there as well.
    ASSERT_TRUE(test::waitUntil([&] { return server.output().contains("psk_identity (len="); }, patience));

    const QByteArray trace = server.output();
    const qsizetype hello = trace.indexOf("ClientHello");
    ASSERT_GE(hello, 0);
    // Cut off before the compression methods, so text from the server's own messages can't satisfy
    // the checks.
    const QByteArray clientHello = trace.mid(hello, trace.indexOf("compression_methods", hello) - hello);
    EXPECT_TRUE(clientHello.contains("client_version=0x303 (TLS 1.2)"));
    // Two entries of two bytes each make the length 4. The second is a signalling value for
    // renegotiation and no usable cipher, so one real suite is offered.
    EXPECT_TRUE(clientHello.contains("cipher_suites (len=4)\n"
                                     "        {0x00, 0xA8} TLS_PSK_WITH_AES_128_GCM_SHA256\n"
                                     "        {0x00, 0xFF} TLS_EMPTY_RENEGOTIATION_INFO_SCSV\n"))
        << clientHello.toStdString();
    EXPECT_TRUE(trace.contains("psk_identity (len=8): 706C6F7276616E65"));
}

TEST(SslConnection, RunsItsHandlersOnAHighPriorityThreadNamedWire)
{
    // The handler runs on the connection's thread while the test polls, so the lock guards all
    // three variables. They are declared before the connection and so outlive it.
    std::mutex mutex;
    QList<QString> threadNames;
    QList<QThread::Priority> priorities;
    bool ended = false;
    // Nothing listens on the port, so the attempt ends before a key is needed and empty parameters
    // are enough.
    SslConnection connection("127.0.0.1", test::freeLoopbackPort(), TlsParameters{});
    connection.setStateHandler([&](ConnectionState state, const QString &) {
        std::lock_guard lock(mutex);
        threadNames.append(QThread::currentThread()->objectName());
        priorities.append(QThread::currentThread()->priority());
        ended = state == ConnectionState::failed;
    });
    connection.start();
    ASSERT_TRUE(test::waitUntil(
        [&] {
            std::lock_guard lock(mutex);
            return ended;
        },
        patience));
    std::lock_guard lock(mutex);
    // One entry for each state change, preparing and then failed, both on the same kind of thread.
    EXPECT_EQ(threadNames, (QList<QString>{"wire", "wire"}));
    EXPECT_EQ(priorities, (QList<QThread::Priority>{QThread::HighPriority, QThread::HighPriority}));
}

} // namespace
} // namespace kest
