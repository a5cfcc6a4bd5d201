/*
 * Checks what a link does with lines queued for a tablet that does not read. A test connects a
 * Wire over TLS to a test tablet, queues lines as makers through TrackedLines, and counts how many
 * makers have run and how many are still held. States, errors and messages reach the fixture
 * through callbacks, and waitUntil holds the test until the expected change shows. When a link
 * ends, by a bound or by cancel, the makers still waiting must be released without being run.
 */
#include "psk_test_server.h"
#include "recording_wire.h"
#include "support/psk_tablet.h"
#include "support/unreading_tablet.h"
#include "support/wait.h"

#include "protocol/pairing.h"
#include "protocol/ssl_connection.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <csignal>

#include <atomic>

// What one link may have waiting when its tablet stops reading.

namespace kest::link_backlog {
namespace {

using namespace std::chrono_literals;

constexpr auto patience = 30s;
constexpr char salt[] = "kest-test-salt-0019";

TlsParameters helperParameters()
{
    return Pairing::tlsParameters(Pairing::deriveKey(QStringLiteral("ABCDEFGH"), salt).value_or(QByteArray()));
}

// Lines whose makers share one token, so the test sees how many are still kept, and how
// many were made.
struct TrackedLines {
    std::shared_ptr<int> token = std::make_shared<int>(0);
    // Atomic, so the count holds whichever thread runs the makers.
    std::shared_ptr<std::atomic<int>> made = std::make_shared<std::atomic<int>>(0);

    // One reference is the struct's own and is left out: with three makers held, use_count is 4
    // and the result 3.
    long kept() const { return token.use_count() - 1; }

    void send(Wire &wire, const QByteArray &payload)
    {
        // The shared pointers are captured by copy, so destroying a maker lowers the count that
        // kept() reads; capturing this would leave it unchanged.
        wire.sendMade(payload.size(), [token = token, made = made, payload] {
            ++*made;
            return Message(msg::Chunk{QStringLiteral("T"), 0, payload});
        });
    }
};

class LinkBacklog : public ::testing::Test {
protected:
    void link(BacklogLimits limits)
    {
        ASSERT_TRUE(tablet.isListening());
        wire = std::make_unique<Wire>(
            std::make_shared<SslConnection>("127.0.0.1", tablet.port(), helperParameters(), limits));
        // Both handlers are set before start(), so no early state or message is missed.
        wire->onState = [this](ConnectionState state, const QString &error) {
            states.append(test::stateName(state));
            if (!error.isEmpty())
                lastError = error;
        };
        wire->onMessage = [this](const Message &message) {
            if (std::holds_alternative<msg::Ping>(message))
                ++pings;
            if (answer)
                answer(message);
        };
        wire->start();
        ASSERT_TRUE(test::waitUntil([&] { return states.contains("ready") && tablet.linked(); }, patience))
            << states.join(' ').toStdString();
    }

    bool ended() const { return states.contains("failed") || states.contains("cancelled"); }

    test::UnreadingTablet tablet{test::opensslKeyHex("ABCDEFGH", salt)};
    std::unique_ptr<Wire> wire;
    std::function<void(const Message &)> answer;
    QList<QByteArray> states;
    QString lastError;
    int pings = 0;
    TrackedLines lines;
};

// A tablet that keeps pinging but never reads: every answer waits in the helper, until the
// lines waiting pass one of the bounds; then the link fails and lets go of them unmade.
TEST_F(LinkBacklog, ATabletThatNeverReadsIsEndedOncePastEitherBoundAndItsLinesAreLetGo)
{
    // One bound is low and the other far out of reach. 300 answers of 1024 bytes are about 300 KiB
    // against 1,000,000,000 bytes, and 4 MiB is filled by 64 answers of 64 KiB against 1,000,000
    // lines.
    const struct {
        const char *bound;
        BacklogLimits limits;
        qsizetype answerBytes;
    } cases[] = {
        {"lines", {300, 1'000'000'000}, 1024},
        {"bytes", {1'000'000, 4 * 1024 * 1024}, 64 * 1024},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bound);
        // Both cases use the same fixture, so a failed state left from the first would end the
        // second one's wait too early.
        states.clear();
        lastError.clear();
        pings = 0;
        lines = TrackedLines();
        link(c.limits);
        const QByteArray payload(c.answerBytes, 'p');
        answer = [&](const Message &) { lines.send(*wire, payload); };
        tablet.keepWriting(QByteArray(test::ping) + "\n");

        ASSERT_TRUE(test::waitUntil([&] { return ended(); }, patience))
            << pings << " pings answered, " << lines.made->load() << " answers made";
        EXPECT_EQ(states.last(), "failed");
        const auto counts = QRegularExpression(QStringLiteral("(\\d+) lines \\((\\d+) bytes\\) waiting"))
                                .match(lastError);
        ASSERT_TRUE(counts.hasMatch()) << lastError.toStdString();
        if (c.bound == std::string_view("lines")) {
            // The line that passes the bound is counted as well: 301 for a bound of 300.
            EXPECT_EQ(counts.captured(1).toLongLong(), c.limits.lines + 1);
        } else {
            EXPECT_LE(counts.captured(1).toLongLong(), c.limits.lines);
            EXPECT_GT(counts.captured(2).toLongLong(), c.limits.bytes);
            EXPECT_LE(counts.captured(2).toLongLong(), c.limits.bytes + c.answerBytes);
        }
        // answer refers to payload, which ends with this turn of the loop.
        answer = nullptr;
        EXPECT_TRUE(test::waitUntil([&] { return lines.kept() == 0; }, patience))
            << lines.kept() << " lines still kept after the link ended";
        EXPECT_LT(lines.made->load(), pings) << "the lines waiting were never made";
        tablet.keepWriting({});
        wire.reset();
    }
}

// A line is made only when the socket has sent what it was given before: while the tablet
// is stopped, the later lines wait unmade; once it goes on, they are made and arrive.
TEST_F(LinkBacklog, ALineIsMadeOnlyOnceTheSocketHasRoom)
{
    test::PskTestServer stopped(test::opensslKeyHex("ABCDEFGH", salt));
    ASSERT_TRUE(stopped.start()) << stopped.output().toStdString();
    wire = std::make_unique<Wire>(std::make_shared<SslConnection>("127.0.0.1", stopped.port(), helperParameters()));
    wire->onState = [this](ConnectionState state, const QString &) { states.append(test::stateName(state)); };
    wire->start();
    ASSERT_TRUE(test::waitUntil([&] { return states.contains("ready"); }, patience));
    const auto pid = pid_t(stopped.processId());
    // The stopped process reads nothing, but the system still takes bytes until the socket buffers
    // are full, so a few lines are made before the making stalls.
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);

    const QByteArray payload(1024 * 1024, 'p');
    constexpr int count = 40;
    for (int i = 0; i < count; ++i)
        lines.send(*wire, payload);
    ASSERT_TRUE(test::waitUntil([&] { return lines.made->load() >= 2; }, patience));
    test::spin(500ms);
    EXPECT_LT(lines.made->load(), count / 2) << "made before the socket had room for them";

    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    // Base64 writes 4 characters per 3 bytes, rounded up: 1,048,576 bytes become 1,398,104
    // characters, and 40 payloads 55,924,160. The JSON around them makes the output larger still,
    // hence the strict comparison.
    const qint64 encodedPayloads = qint64(count) * (payload.size() + 2) / 3 * 4;
    EXPECT_TRUE(test::waitUntil([&] { return stopped.output().size() > encodedPayloads; }, patience))
        << stopped.output().size() << " bytes arrived, " << lines.made->load() << " lines made";
    EXPECT_EQ(stopped.linesFromClient().size(), count);
    EXPECT_EQ(lines.made->load(), count);
    EXPECT_EQ(lines.kept(), 0);
}

TEST_F(LinkBacklog, EndingALinkWithLinesWaitingLetsThemGoUnmade)
{
    link({});
    const QByteArray payload(1024 * 1024, 'p');
    constexpr int count = 40;
    for (int i = 0; i < count; ++i)
        lines.send(*wire, payload);
    ASSERT_TRUE(test::waitUntil([&] { return lines.made->load() >= 2; }, patience));
    // Cancelling waits until two lines were made, so that sending is under way while the others
    // are still queued.
    wire->cancel();
    ASSERT_TRUE(test::waitUntil([&] { return ended(); }, patience));
    EXPECT_TRUE(test::waitUntil([&] { return lines.kept() == 0; }, patience)) << lines.kept() << " still kept";
    EXPECT_LT(lines.made->load(), count);
}

} // namespace
} // namespace kest::link_backlog
