/*
 * Checks how one line of a process's stat file is turned into a reading. Each row puts its own
 * start before the same tail of fields, or a damaged copy of it, so every line that reads must
 * give the same numbers and only the name differs.
 */
#include "platform/linux/proc_process_table.h"

#include <gtest/gtest.h>

using namespace kest;

namespace {

// The fields after the name: 3 (state) to 24 (resident pages) and a few more, as the kernel
// writes them; utime 14 = 250, stime 15 = 50, start 22 = 161498, resident 24 = 409 pages.
const QByteArray statTail = "R 2862 2862 8145 0 -1 4194304 99 0 0 0 250 50 0 0 20 0 1 0 161498 3133440 409 "
                        "18446744073709551615 93970529390592 0\n";

TEST(ProcStat, NameBetweenTheFirstOpeningAndTheLastClosingParenthesis)
{
    struct Row {
        const char *what;
        QByteArray line;
        std::optional<QString> name; // none: the line does not read
    };
    const Row rows[] = {
        {"plain", "2867 (cat) " + statTail, "cat"},
        {"spaces and parentheses", "2867 (a) (b c)) " + statTail, "a) (b c)"},
        {"empty name", "2867 () " + statTail, ""},
        {"not UTF-8", "2867 (caf\xe9) " + statTail, QStringLiteral("caf\uFFFD")},
        {"no pid", "(cat) " + statTail, std::nullopt},
        {"pid not a number", "x1 (cat) " + statTail, std::nullopt},
        {"no closing parenthesis", "2867 (cat " + statTail, std::nullopt},
        {"cut before the resident size", "2867 (cat) " + statTail.left(statTail.indexOf("3133440")), std::nullopt},
        {"a time that is not a number", "2867 (cat) " + QByteArray(statTail).replace("250", "2.5"), std::nullopt},
        {"a resident size no count of KiB holds", "2867 (cat) " + QByteArray(statTail).replace(" 409 ", " 4611686018427387904 "),
         std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // The 4 is the page size in KiB. The row with 4611686018427387904 pages, 2^62, would need
        // 2^64 KiB, which no 64-bit count holds, so it must be refused instead of wrapping to 0.
        const std::optional<ProcessReading> reading = parseProcStat(row.line, 4);
        // An empty name is still a name: "()" must read, unlike the rows with none.
        ASSERT_EQ(reading.has_value(), row.name.has_value());
        if (!reading)
            continue;
        EXPECT_EQ(reading->name, *row.name);
        EXPECT_EQ(reading->pid, 2867);
        // User and system time added: 250 + 50.
        EXPECT_EQ(reading->cpuTicks, 300u);
        EXPECT_EQ(reading->startTicks, 161498u);
        EXPECT_EQ(reading->residentKiB, 409 * 4);
    }
}

} // namespace
