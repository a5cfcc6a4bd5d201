/*
 * Drives a Wire through a FakeConnection and checks how incoming bytes turn into messages, version
 * mismatches and state reports, and how outgoing messages turn into lines. arrive() and report()
 * play the network's part. The Wire posts its results to the main thread, and they reach the
 * WireLog once delivered() runs the posted events, so a test first feeds the connection and then
 * compares the log. The last two tests look at the sending side: the lines written, and the size
 * declared with each write.
 */
#include "fakes/fake_connection.h"
#include "recording_wire.h"

#include "protocol/heap_release.h"
#include "protocol/line_cutter.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cmath>

namespace kest {
namespace {

using test::WireLog;
using test::ping;
using test::pong;

constexpr char hello[] = R"({"v":1,"msg":{"hello":{"device":"Kestovar"}}})";

class WireFramingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wire = test::makeRecordingWire(connection, log);
        wire->start();
    }

    // Runs what the Wire has posted to the main thread so far.
    QList<QByteArray> delivered()
    {
        // The log is never cleared, so the returned list holds everything since the test began,
        // not just what this call ran.
        QCoreApplication::sendPostedEvents();
        return log->events;
    }

    // Shared, so that tests can go on using the connection and the log after wire has been reset.
    // Members are destroyed in reverse order, which puts the Wire first.
    std::shared_ptr<FakeConnection> connection = std::make_shared<FakeConnection>();
    std::shared_ptr<WireLog> log = std::make_shared<WireLog>();
    std::unique_ptr<Wire> wire;
};

// Ends each part with a line feed, the last one included. A test that wants an unfinished line
// appends it outside this call.
QByteArray lines(std::initializer_list<QByteArray> parts)
{
    QByteArray joined;
    for (const QByteArray &part : parts)
        joined += part + '\n';
    return joined;
}

// The finest split possible: a line comes out whole only if the bytes are kept from one read to
// the next.
QList<QByteArray> bytewise(const QByteArray &bytes)
{
    QList<QByteArray> reads;
    for (char byte : bytes)
        reads.append(QByteArray(1, byte));
    return reads;
}

// One row of the framing table: each element of reads is one arrival, and expected is the whole
// log afterwards.
struct FramingCase {
    const char *name;
    QList<QByteArray> reads;
    QList<QByteArray> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FramingCase. Failures then show the name and not a dump of the struct.
void PrintTo(const FramingCase &framingCase, std::ostream *out)
{
    *out << framingCase.name;
}

class WireFramingCases : public WireFramingTest, public ::testing::WithParamInterface<FramingCase> {};

TEST_P(WireFramingCases, DeliversExactlyTheReadableLinesInOrder)
{
    for (const QByteArray &bytes : GetParam().reads)
        connection->arrive(bytes);
    EXPECT_EQ(delivered(), GetParam().expected);
    // Checked for each row: neither an unreadable line nor a foreign version may stop the reading
    // or cancel the connection.
    EXPECT_TRUE(connection->receiving());
    EXPECT_EQ(connection->cancelCalls(), 0);
}

// The first row cuts the hello line after 20 bytes, inside the key "hello", and the rest comes
// with the next read. On versions, 1.0 and 1e0 count as 1, while "1", 1.5 and null drop the line
// without a report. Another whole number, such as 2 or -3, is reported as a mismatch whether or
// not msg could be read.
const FramingCase framingCases[] = {
    {"TwoAndAHalfEnvelopesInOneRead",
     {lines({ping, pong}) + QByteArray(hello).left(20), QByteArray(hello).mid(20) + '\n'},
     {"message:ping", "message:pong", "message:hello"}},
    {"OneBytePerRead", bytewise(lines({hello})), {"message:hello"}},
    {"CarriageReturnBeforeTheLineFeed", {QByteArray(ping) + "\r\n" + pong + "\r\n"}, {"message:ping", "message:pong"}},
    {"UnreadableLinesAreDroppedQuietly",
     {lines({"", "\r", "plain text", R"({"msg":{"ping":{}}})", R"({"v":"1","msg":{"ping":{}}})",
             R"({"v":1.5,"msg":{"ping":{}}})", R"({"v":null})", "[1]", R"({"v":1})", R"({"v":1,"msg":{"Ping":{}}})",
             R"({"v":1,"msg":{"ping":{},"pong":{}}})", R"({"v":1,"msg":{"ping":true}})", ping})},
     {"message:ping"}},
    {"WholeNumberVersionsInAnyKeyOrder",
     {lines({R"({"v":1.0,"msg":{"ping":{}}})", R"({"msg":{"pong":{}},"x":[],"v":1e0})"})},
     {"message:ping", "message:pong"}},
    {"ForeignVersionsAreReportedWithoutReadingTheMessage",
     {lines({R"({"v":2,"msg":"x"})", R"({"v":0})", R"({"v":-3,"msg":{"ping":{}}})", pong})},
     {"mismatch:2", "mismatch:0", "mismatch:-3", "message:pong"}},
};

// The row's name becomes part of the test name, so it has to be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Reads, WireFramingCases, ::testing::ValuesIn(framingCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(WireFramingTest, HoldsAPartialEnvelopeUntilItsLineFeedArrives)
{
    connection->arrive(lines({ping, pong}) + R"({"v":1,"msg")");
    EXPECT_EQ(delivered(), (QList<QByteArray>{"message:ping", "message:pong"}));
    connection->arrive(R"(:{"ping":{}}})");
    // Still the first two events. The JSON object is complete by now, but a line counts only once
    // its line feed is there.
    EXPECT_EQ(delivered().size(), 2);
    connection->arrive("\n");
    EXPECT_EQ(delivered().size(), 3);
}

TEST_F(WireFramingTest, StatesAndMessagesArriveInTheOrderTheyArose)
{
    connection->report(ConnectionState::preparing);
    // isReadyNow() follows the reported state at once, while the log stays empty until the posted
    // events run.
    EXPECT_FALSE(wire->isReadyNow());
    connection->report(ConnectionState::ready);
    EXPECT_TRUE(wire->isReadyNow());
    connection->arrive(lines({ping, R"({"v":2})"}));
    connection->report(ConnectionState::failed, "reset");
    EXPECT_FALSE(wire->isReadyNow());
    EXPECT_EQ(log->events, QList<QByteArray>{}) << "nothing runs before the main thread takes its events";
    EXPECT_EQ(delivered(),
              (QList<QByteArray>{"state:preparing", "state:ready", "message:ping", "mismatch:2", "state:failed"}));
}

TEST_F(WireFramingTest, EndOfStreamDeliversCompleteLinesThenCancelsAndDropsThePartial)
{
    // The trailing pong is complete JSON, yet it has no line feed, so it is dropped when the
    // stream ends.
    connection->arriveAndFinish(lines({ping}) + pong);
    EXPECT_EQ(delivered(), (QList<QByteArray>{"message:ping", "state:cancelled"}));
    EXPECT_EQ(connection->cancelCalls(), 1);
    EXPECT_FALSE(connection->receiving());
}

TEST_F(WireFramingTest, ReceiveErrorDeliversCompleteLinesThenEnds)
{
    connection->arriveAndFail(lines({ping}) + "{", "connection reset");
    // Unlike a plain end of stream, an error is reported as failed and not as cancelled.
    EXPECT_EQ(delivered(), (QList<QByteArray>{"message:ping", "state:failed"}));
    EXPECT_FALSE(connection->receiving());
}

TEST_F(WireFramingTest, AReleasedWireDeliversNothingAndReadsNoFurther)
{
    connection->report(ConnectionState::ready);
    connection->arrive(lines({ping, R"({"v":3})"}));
    // The ready state and both lines are already posted but have not run. Releasing the Wire here
    // has to drop them, so the log stays empty.
    wire.reset();
    EXPECT_TRUE(delivered().isEmpty());

    connection->arrive(lines({pong}));
    EXPECT_TRUE(delivered().isEmpty());
    EXPECT_FALSE(connection->receiving());
    EXPECT_EQ(connection->cancelCalls(), 0) << "releasing a Wire leaves its connection to the owner";
}

TEST_F(WireFramingTest, ACallbackMayReleaseItsOwnWire)
{
    // The handler destroys the Wire that is calling it. The ping is queued behind the state event,
    // so it meets a Wire that is already gone and has to be dropped. The log stays empty because
    // this handler replaces the recording one.
    wire->onState = [this](ConnectionState, const QString &) { wire.reset(); };
    connection->report(ConnectionState::failed, "reset");
    connection->arrive(lines({ping}));
    EXPECT_TRUE(delivered().isEmpty());
    EXPECT_EQ(wire, nullptr);
}

TEST_F(WireFramingTest, AnUnfinishedLinePastTheBoundCancelsAfterTheLinesBeforeIt)
{
    // Exactly maxBufferedBytes of unfinished line is still accepted, and the ping line before it
    // does not count towards the bound. The single byte that follows goes over it.
    connection->arrive(lines({ping}) + QByteArray(LineCutter::maxBufferedBytes, 'x'));
    EXPECT_EQ(connection->cancelCalls(), 0);
    connection->arrive("x");
    EXPECT_EQ(delivered(), (QList<QByteArray>{"message:ping", "state:cancelled"}));
    EXPECT_EQ(connection->cancelCalls(), 1);
}

TEST_F(WireFramingTest, ALongLineHasTheHeapsGiveBackItsRoomOnceHandled)
{
    // The counter is a running total, so only its growth from here on says anything about this
    // line.
    const int before = heap::releasesSoFar();
    const QByteArray padded = R"({"v":1,"msg":{"ping":{"pad":")" + QByteArray(1024 * 1024, 'p') + R"("}}})";
    connection->arrive(lines({padded}));
    EXPECT_EQ(delivered(), QList<QByteArray>{"message:ping"});
    // Polled, because the release may come some time after the message was delivered.
    EXPECT_TRUE(test::waitUntil([&] { return heap::releasesSoFar() > before; }));
}

TEST_F(WireFramingTest, SendWritesOneEnvelopeLineReadyOrNot)
{
    wire->send(msg::Pong{});
    msg::Status unwritable;
    // NaN cannot be written as JSON, so this send leaves no line: three sends, two lines written.
    unwritable.value.cpu = std::nan("");
    wire->send(unwritable);
    connection->report(ConnectionState::ready);
    // The real line feed in the reason has to come out as the escape \n, or it would cut the
    // envelope in two.
    wire->send(msg::Result{true, QStringLiteral("a\nb")});
    EXPECT_EQ(connection->written(), (QList<QByteArray>{R"({"v":1,"msg":{"pong":{}}})" "\n",
                                                        R"({"v":1,"msg":{"result":{"ok":true,"reason":"a\nb"}}})" "\n"}));
}

// Each write tells the connection about what its maker keeps until the line is made: the
// message's payload, which bounds what a link that is not read may have waiting.
TEST_F(WireFramingTest, EachWriteSaysAboutHowMuchItsMakerHolds)
{
    PreviewData preview;
    preview.path = preview.name = QStringLiteral("a.pdf");
    preview.file = QByteArray(1'000'000, 'f');
    preview.image = QByteArray(200'000, 'i');
    QList<AppInfo> apps(3);
    for (AppInfo &app : apps)
        app.icon = QByteArray(50'000, 'p');
    const QByteArray line(123'456, 'l');

    wire->send(msg::PreviewData{preview});
    wire->send(msg::AppList{apps});
    wire->send(msg::Ping{});
    wire->sendLine(line);
    wire->sendMade(777'000, [] { return Message(msg::Pong{}); });

    const QList<qint64> held = connection->heldBytes();
    ASSERT_EQ(held.size(), 5);
    // The file and the image make 1,200,000 bytes, and the three icons below make 150,000. The
    // upper bounds leave less than 1,000 bytes for everything else, so a payload counted twice
    // would fail.
    EXPECT_GE(held[0], 1'200'000);
    EXPECT_LT(held[0], 1'201'000);
    EXPECT_GE(held[1], 150'000);
    EXPECT_LT(held[1], 151'000);
    EXPECT_LT(held[2], 100);
    EXPECT_EQ(held[3], line.size());
    // The figure given to sendMade is passed on as it is, although the Pong it makes is tiny.
    EXPECT_EQ(held[4], 777'000);
}

} // namespace
} // namespace kest
