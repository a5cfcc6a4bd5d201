// Reads the bytes after the first as an iCalendar file and lists its occurrences in a
// three-month window that holds a daylight-saving change, in the local zone the first byte
// picks. Within one budget the list is ordered, bounded, and each occurrence overlaps the
// window and ends no earlier than it starts.
#include "fuzz_input.h"

#include "platform/linux/ical_occurrences.h"

using namespace kest;
using kest::fuzz::expect;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const QList<QTimeZone> zones{QTimeZone::utc(), QTimeZone("Asia/Seoul"), QTimeZone("America/New_York"),
                                        QTimeZone("Australia/Lord_Howe")};
    const QTimeZone &local = zones[data[0] % zones.size()];
    const QDateTime from(QDate(2026, 3, 1), QTime(0, 0), local);
    const QDateTime to(QDate(2026, 6, 1), QTime(0, 0), local);

    // Smaller bounds than the helper's: under the sanitizers each occurrence costs a hundred
    // times more (the zone arithmetic allocates), and one input must stay far below the
    // fuzzer's timeout. What they cut off is cut the same way.
    ExpansionBudget budget;
    budget.instances = 1'000;
    budget.stepDeadline = QDeadlineTimer(std::chrono::milliseconds(500));
    const qint64 instances = budget.instances;
    const QList<IcalOccurrence> found = icalOccurrences(fuzz::bytes(data + 1, size - 1), from, to, local, budget);
    expect(budget.instances >= 0 && budget.steps >= 0 && found.size() == instances - budget.instances);
    for (qsizetype i = 0; i < found.size(); ++i) {
        const IcalOccurrence &occurrence = found[i];
        expect(occurrence.start.isValid() && occurrence.end.isValid());
        expect(occurrence.start <= occurrence.end && occurrence.start < to && occurrence.end >= from);
        expect(i == 0 || found[i - 1].start <= occurrence.start);
    }
    return 0;
}
