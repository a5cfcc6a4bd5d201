#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <chrono>
#include <optional>

namespace kest {

// One occurrence of an event read from iCalendar text.
struct IcalOccurrence {
    std::optional<QString> title;
    QDateTime start;
    QDateTime end; // all-day events end on the last second of their last day
    bool allDay = false;
};

// Limits shared by every file of one read, so that a hostile calendar (a rule that
// repeats every second without end, thousands of rules) ends the read instead of
// running away. What a spent budget cuts off is simply missing from the result.
struct ExpansionBudget {
    static constexpr qint64 stepsPerRule = 500'000;
    // One step, or making a rule's iterator, can cost libical a long search: a rule that no
    // date satisfies is looked for through the next five centuries, up to half a second each
    // time. So the time spent expanding is bounded too; it starts with the budget.
    static constexpr std::chrono::seconds stepTimePerRead{3};
    qint64 steps = 2'000'000; // recurrence-rule steps left
    qint64 instances = 10'000; // occurrences left
    QDeadlineTimer stepDeadline{stepTimePerRead};
};

// The occurrences of the events in `ics` that overlap [from, to), recurring events
// expanded (rules, extra dates, excluded dates, overridden instances), ordered by start
// and, for equal starts, by their place in the text. Floating times and dates are read
// in `local`. Unreadable text gives nothing.
QList<IcalOccurrence> icalOccurrences(const QByteArray &ics, const QDateTime &from, const QDateTime &to,
                                      const QTimeZone &local, ExpansionBudget &budget);

} // namespace kest
