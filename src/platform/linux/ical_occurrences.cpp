/*
 * Turns iCalendar text into the occurrences that overlap a time window, sorted by start. libical
 * parses the text into a tree, and a Reader goes through each calendar twice: first to note which
 * instances of a series are replaced, then to gather each event's starts, drop the excluded ones
 * and test the rest against the window. Times stay libical values, with their zone attached, until
 * they are compared or reported as QDateTime. The caller's budget is used up by reference, so one
 * budget passed for several files limits them together.
 */
#include "platform/linux/ical_occurrences.h"

#include <libical/ical.h>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cctype>
#include <memory>
#include <tuple>

namespace kest {
namespace {

// Frees the component with everything below it. Event and property pointers, and zones defined in
// the file, are valid only while the root is held.
struct FreeComponent {
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, FreeComponent>;

struct FreeIterator {
    void operator()(icalrecur_iterator *i) const { icalrecur_iterator_free(i); }
};
using IteratorPtr = std::unique_ptr<icalrecur_iterator, FreeIterator>;

// A zone name as the zone database spells them ("Asia/Seoul", "US/Eastern",
// "Etc/GMT+9"), optionally behind the prefix some calendar programs add. The database
// lookup builds a file path from the name, so nothing else reaches it.
QByteArray zoneDatabaseName(QByteArray tzid)
{
    // The longer prefix is tried first: the shorter one matches the same names and would leave
    // "Tzfile/Europe/Berlin" where "Europe/Berlin" is wanted.
    for (const char *prefix : {"/freeassociation.sourceforge.net/Tzfile/", "/freeassociation.sourceforge.net/"}) {
        if (tzid.startsWith(prefix)) {
            tzid = tzid.mid(qstrlen(prefix));
            break;
        }
    }
    const QList<QByteArray> parts = tzid.split('/');
    for (const QByteArray &part : parts) {
        // Splitting keeps empty parts, so a leading or doubled slash is refused here along with
        // the dot folders.
        if (part.isEmpty() || part == "." || part == ".." || part.size() > 64)
            return {};
        for (char c : part) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '+')
                return {};
        }
    }
    return tzid;
}

// The zone a TZID names: the file's own definition first, then the system's zone database.
const icaltimezone *zoneFor(icalproperty *prop, icalcomponent *calendar)
{
    icalparameter *param = icalproperty_get_first_parameter(prop, ICAL_TZID_PARAMETER);
    const char *tzid = param ? icalparameter_get_tzid(param) : nullptr;
    if (!tzid || !*tzid)
        return nullptr;
    if (icaltimezone *own = icalcomponent_get_timezone(calendar, tzid))
        return own;
    const QByteArray name = zoneDatabaseName(tzid);
    // With a null zone the time counts as floating, and toDateTime() reads it in the local zone.
    return name.isEmpty() ? nullptr : icaltimezone_get_builtin_timezone(name.constData());
}

icaltimetype withZone(icaltimetype t, icalproperty *prop, icalcomponent *calendar)
{
    // A date has no clock time to place and a UTC time already carries its zone, so a TZID is
    // looked up only for the others.
    if (icaltime_is_null_time(t) || t.is_date || icaltime_is_utc(t))
        return t;
    t.zone = zoneFor(prop, calendar);
    return t;
}

icaltimetype timeOf(icalproperty *prop, icalcomponent *calendar)
{
    const icalvalue *value = icalproperty_get_value(prop);
    if (!value)
        return icaltime_null_time();
    const icalvalue_kind kind = icalvalue_isa(value);
    if (kind != ICAL_DATETIME_VALUE && kind != ICAL_DATE_VALUE)
        return icaltime_null_time();
    return withZone(icalvalue_get_datetime(value), prop, calendar);
}

// The order of the tests matters: a date becomes the start of that day in the local zone, a time
// with a zone is converted by libical, a UTC time is taken as written, and what remains is
// floating and read as local. Null or impossible values give an invalid QDateTime, which
// readEvent() skips.
QDateTime toDateTime(const icaltimetype &t, const QTimeZone &local)
{
    const QDate date(t.year, t.month, t.day);
    if (icaltime_is_null_time(t) || !date.isValid())
        return {};
    if (t.is_date)
        return date.startOfDay(local);
    if (t.zone && !icaltime_is_utc(t))
        return QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(t, t.zone), Qt::UTC);
    // A leap second, written as 60, would make the QTime invalid, so it is read as 59.
    const QTime time(t.hour, t.minute, std::min(t.second, 59));
    if (!time.isValid())
        return {};
    if (icaltime_is_utc(t))
        return QDateTime(date, time, Qt::UTC);
    return QDateTime(date, time, local);
}

// A point to compare excluded and overridden instances by: the instant, or for
// all-day values the day.
qint64 matchKey(const icaltimetype &t, const QTimeZone &local)
{
    if (t.is_date)
        return QDate(t.year, t.month, t.day).toJulianDay();
    const QDateTime at = toDateTime(t, local);
    // The fallback key matches no occurrence, since readEvent() drops invalid starts before it
    // compares keys.
    return at.isValid() ? at.toSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

// Has to give the same number as the overload above for the same instance, or exclusions stop
// matching. An all-day event on 1 January 2024 gives 2460311 from both.
qint64 matchKey(const QDateTime &start, bool allDay, const QTimeZone &local)
{
    return allDay ? start.toTimeZone(local).date().toJulianDay() : start.toSecsSinceEpoch();
}

// Days are kept apart from seconds because a local day can last 23 or 25 hours when the clocks
// change; add() counts all-day lengths in calendar days.
struct Length {
    qint64 days = 0; // all-day events
    qint64 seconds = 0; // timed events
};

// DTEND is used before DURATION. With neither, a date event lasts one day and a timed event has no
// length.
Length lengthOf(icalcomponent *event, icalcomponent *calendar, const icaltimetype &start, const QTimeZone &local)
{
    Length length;
    if (icalproperty *endProp = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
        const icaltimetype end = timeOf(endProp, calendar);
        // The end date is exclusive: 1 June to 3 June gives 2 days, the 1st and the 2nd.
        if (start.is_date)
            length.days = QDate(start.year, start.month, start.day).daysTo(QDate(end.year, end.month, end.day));
        else
            length.seconds = toDateTime(start, local).secsTo(toDateTime(end, local));
    } else if (icalproperty *durProp = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
        const icaldurationtype d = icalproperty_get_duration(durProp);
        if (start.is_date)
            length.days = (d.is_neg ? -1 : 1) * (qint64(d.weeks) * 7 + d.days);
        else
            length.seconds = icaldurationtype_as_int(d);
    } else if (start.is_date) {
        length.days = 1;
    }
    // An end before the start is read as no length; a date event lasts at least a day.
    length.days = std::max<qint64>(length.days, start.is_date ? 1 : 0);
    length.seconds = std::max<qint64>(length.seconds, 0);
    return length;
}

// Reads calendars one after another into a single list that take() hands out at the end. It holds
// the window, the local zone and the caller's budget for all of them.
class Reader {
public:
    Reader(const QDateTime &from, const QDateTime &to, const QTimeZone &local, ExpansionBudget &budget)
        : from_(from), to_(to), local_(local), budget_(budget)
    {
    }

    void readCalendar(icalcomponent *calendar)
    {
        // Instances replaced by an event of their own (RECURRENCE-ID), by UID.
        QHash<QString, QSet<qint64>> overridden;
        // A pass of its own, because a replacement may stand before or after its series in the
        // file and has to be known before the series is expanded.
        for (icalcomponent *e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
             e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
            if (icalproperty *rid = icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY))
                overridden[uidOf(e)].insert(matchKey(timeOf(rid, calendar), local_));
        }
        for (icalcomponent *e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
             e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
            const bool isOverride = icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY);
            // A replacement gets an empty set. If only its title changed, it starts at the very
            // instant it replaces and would otherwise exclude itself.
            readEvent(e, calendar, isOverride ? QSet<qint64>{} : overridden.value(uidOf(e)), isOverride);
        }
    }

    QList<IcalOccurrence> take()
    {
        // The stable sort leaves events with equal starts in the order they were read.
        std::stable_sort(found_.begin(), found_.end(),
                         [](const IcalOccurrence &a, const IcalOccurrence &b) { return a.start < b.start; });
        return std::move(found_);
    }

private:
    static QString uidOf(icalcomponent *event)
    {
        const char *uid = icalcomponent_get_uid(event);
        return uid ? QString::fromUtf8(uid) : QString();
    }

    void readEvent(icalcomponent *event, icalcomponent *calendar, const QSet<qint64> &overridden, bool isOverride)
    {
        icalproperty *startProp = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
        if (!startProp)
            return;
        const icaltimetype start = timeOf(startProp, calendar);
        if (icaltime_is_null_time(start))
            return;
        std::optional<QString> title;
        if (icalproperty *summary = icalcomponent_get_first_property(event, ICAL_SUMMARY_PROPERTY)) {
            // An empty SUMMARY gives an empty title, while an event without one keeps no title at
            // all.
            const char *text = icalproperty_get_summary(summary);
            title = QString::fromUtf8(text ? text : "");
        }
        const Length length = lengthOf(event, calendar, start, local_);

        QSet<qint64> excluded = overridden;
        // libical keeps the position of such a walk inside the event, so the property loops here
        // run one after another and must not be nested on the same event.
        for (icalproperty *p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY))
            excluded.insert(matchKey(withZone(icalproperty_get_exdate(p), p, calendar), local_));

        // DTSTART counts as an instance even if no rule yields it. A rule usually yields it again,
        // and `seen` drops the repeat.
        QList<icaltimetype> starts{start};
        if (!isOverride) {
            // More starts than occurrences left (plus those that will be dropped) are never needed.
            expandRules(event, start, length, budget_.instances + excluded.size(), starts);
            for (icalproperty *p = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); p;
                 p = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
                const icaldatetimeperiodtype r = icalproperty_get_rdate(p);
                // An RDATE holds either a time or a period; a null time marks the period form,
                // whose start is taken.
                icaltimetype t = icaltime_is_null_time(r.time) ? r.period.start : r.time;
                starts.append(withZone(t, p, calendar));
            }
        }

        QSet<qint64> seen;
        for (const icaltimetype &t : starts) {
            const QDateTime at = toDateTime(t, local_);
            if (!at.isValid())
                continue;
            // For timed events the key is the instant, so starts written in different zones that
            // mean the same moment are reported once.
            const qint64 key = matchKey(at, start.is_date, local_);
            if (excluded.contains(key) || seen.contains(key))
                continue;
            seen.insert(key);
            add(title, at, start.is_date, length);
        }
    }

    // Appends the rule instances that may overlap the window, within budget. Steps are
    // compared as wall-clock times in the event's own zone against bounds widened by a
    // day, which is cheap; the exact test against the window follows in add().
    void expandRules(icalcomponent *event, const icaltimetype &start, const Length &length, qint64 limit,
                     QList<icaltimetype> &starts)
    {
        // An occurrence that began before the window may still run into it. For a two-day event
        // this is 2 * 86400 + 86400 = 259200 seconds, so starts up to three days before the window
        // are kept.
        const qint64 reach = length.days * 86400 + length.seconds + 86400;
        const icaltimetype lower = wallTime(from_.addSecs(-reach), start);
        const icaltimetype upper = wallTime(to_.addSecs(86400), start);
        const auto spent = [this] { return budget_.steps <= 0 || budget_.stepDeadline.hasExpired(); };
        for (icalproperty *p = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY); p && !spent();
             p = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
            // Making the iterator can be a long search too.
            IteratorPtr it(icalrecur_iterator_new(icalproperty_get_rrule(p), start));
            // libical gives no iterator for a rule it cannot use; the event then keeps DTSTART and
            // its other dates.
            if (!it)
                continue;
            // `starts` already holds DTSTART. With 10 occurrences left and 2 exclusions the limit
            // is 12, so the loop ends once 13 starts are listed.
            for (qint64 step = 0; step < ExpansionBudget::stepsPerRule && !spent() && starts.size() <= limit; ++step) {
                --budget_.steps;
                icaltimetype next = icalrecur_iterator_next(it.get());
                // A rule yields its instances in rising order, so the first one past the upper
                // bound ends it.
                if (icaltime_is_null_time(next) || compareWall(next, upper) >= 0)
                    break;
                // Instances before the window still cost steps: a daily event begun a year earlier
                // spends over 300 of them before its first start is kept.
                if (compareWall(next, lower) < 0)
                    continue;
                // Takes zone and date flag from DTSTART, so that toDateTime() reads the instance
                // in the same way as the first one.
                next.zone = start.zone;
                next.is_date = start.is_date;
                starts.append(next);
            }
        }
    }

    // `at` as the wall clock reads it where `like` is told: its zone, UTC, or the local
    // zone for floating times and dates.
    icaltimetype wallTime(const QDateTime &at, const icaltimetype &like) const
    {
        if (like.zone && !like.is_date && !icaltime_is_utc(like))
            return icaltime_from_timet_with_zone(at.toSecsSinceEpoch(), 0, like.zone);
        const QDateTime there = icaltime_is_utc(like) ? at.toUTC() : at.toTimeZone(local_);
        // The fields are filled in by hand and no zone is set, as compareWall() looks only at the
        // date and clock fields.
        icaltimetype t = icaltime_null_time();
        t.year = there.date().year();
        t.month = there.date().month();
        t.day = there.date().day();
        t.hour = there.time().hour();
        t.minute = there.time().minute();
        t.second = there.time().second();
        return t;
    }

    // Ignores zones, so it is right only for two times read on the same clock; wallTime() puts the
    // bounds on the event's clock for that.
    static int compareWall(const icaltimetype &a, const icaltimetype &b)
    {
        const auto fields = [](const icaltimetype &t) {
            return std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second);
        };
        return fields(a) < fields(b) ? -1 : fields(b) < fields(a) ? 1 : 0;
    }

    void add(const std::optional<QString> &title, const QDateTime &start, bool allDay, const Length &length)
    {
        QDateTime end = allDay ? start.toTimeZone(local_).date().addDays(length.days).startOfDay(local_)
                               : start.addSecs(length.seconds);
        // The window includes its start but not its end. For 09:00 to 10:00, an event from 08:00
        // to 09:00 is left out, yet one without length at 09:00 is kept, which the general test
        // would miss.
        const bool overlaps = start == end ? (start >= from_ && start < to_) : (start < to_ && end > from_);
        if (!overlaps || budget_.instances <= 0)
            return;
        // Only occurrences that are reported use up this part of the budget.
        --budget_.instances;
        // An all-day event ends on the last second of its last day, not at the next midnight,
        // so that a reader that takes the end as inclusive shows the right days.
        if (allDay)
            end = end.addSecs(-1);
        found_.append(IcalOccurrence{title, start, end, allDay});
    }

    QDateTime from_;
    QDateTime to_;
    QTimeZone local_;
    // A reference, so what is spent here is seen by the caller; the budget has to outlive the
    // reader.
    ExpansionBudget &budget_;
    QList<IcalOccurrence> found_;
};

} // namespace

QList<IcalOccurrence> icalOccurrences(const QByteArray &ics, const QDateTime &from, const QDateTime &to,
                                      const QTimeZone &local, ExpansionBudget &budget)
{
    ComponentPtr root(icalparser_parse_string(ics.constData()));
    if (!root)
        return {};
    Reader reader(from, to, local, budget);
    // libical wraps several top-level components in an XROOT, as when a file holds more than one
    // calendar. Another kind of root, such as a lone event, yields an empty list.
    switch (icalcomponent_isa(root.get())) {
    case ICAL_VCALENDAR_COMPONENT:
        reader.readCalendar(root.get());
        break;
    case ICAL_XROOT_COMPONENT:
        for (icalcomponent *c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); c;
             c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT))
            reader.readCalendar(c);
        break;
    default:
        break;
    }
    // The list holds only Qt values and no pointers into the tree, so it stays valid after `root`
    // is freed on return.
    return reader.take();
}

} // namespace kest
