#!/usr/bin/python3
"""Independent reader of a vdir calendar tree, for comparison with the helper's.

usage: ical_reference.py ROOT START END ZONE
START and END are local dates (YYYY-MM-DD) in ZONE; floating times and dates are read
in ZONE. Prints a JSON list of {calendar, title, start, end, allDay}, times in Unix
seconds, all-day ends exclusive (the next midnight).
"""
import json
import os
import sys
from datetime import date, datetime, timedelta, timezone
from zoneinfo import ZoneInfo

import icalendar
from dateutil.rrule import rrulestr

root, start_text, end_text, zone_name = sys.argv[1:5]
local = ZoneInfo(zone_name)
window_start = datetime.fromisoformat(start_text).replace(tzinfo=local)
window_end = datetime.fromisoformat(end_text).replace(tzinfo=local)


def aware(prop, value):
    """A datetime with its zone taken from the TZID parameter (zoneinfo), or a date."""
    if isinstance(value, datetime):
        tzid = prop.params.get('TZID') if prop is not None else None
        wall = value.replace(tzinfo=None)
        if tzid:
            return wall.replace(tzinfo=ZoneInfo(str(tzid)))
        if value.tzinfo is not None:
            return value.astimezone(timezone.utc)
        return wall.replace(tzinfo=local)
    return value


def as_list(prop):
    if prop is None:
        return []
    return prop if isinstance(prop, list) else [prop]


def moment(value):
    if isinstance(value, datetime):
        return value
    return datetime(value.year, value.month, value.day, tzinfo=local)


def key(value):
    return value.toordinal() if not isinstance(value, datetime) else int(value.timestamp())


def occurrences(event, overridden):
    start_prop = event.get('DTSTART')
    start = aware(start_prop, start_prop.dt)
    all_day = not isinstance(start, datetime)
    if 'DTEND' in event:
        end = aware(event.get('DTEND'), event.get('DTEND').dt)
        length = (end - start) if all_day else (moment(end).astimezone(timezone.utc) - start.astimezone(timezone.utc))
    elif 'DURATION' in event:
        length = event.get('DURATION').dt
    else:
        length = timedelta(days=1) if all_day else timedelta(0)

    starts = [start]
    if 'RRULE' in event and 'RECURRENCE-ID' not in event:
        rule_text = event.get('RRULE').to_ical().decode()
        first = datetime(start.year, start.month, start.day) if all_day else start
        horizon = window_end if not all_day else window_end.replace(tzinfo=None)
        for t in rrulestr(rule_text, dtstart=first):
            if t >= horizon:
                break
            starts.append(t.date() if all_day else t)
    excluded = set(overridden)
    for prop in as_list(event.get('EXDATE')):
        for d in prop.dts:
            excluded.add(key(aware(prop, d.dt)))
    seen = set()
    for s in starts:
        k = key(s)
        if k in excluded or k in seen:
            continue
        seen.add(k)
        if all_day:
            begin, finish = moment(s), moment(s + length)
        else:
            begin = s.astimezone(timezone.utc)
            finish = begin + length
        if begin < window_end and finish > window_start:
            title = event.get('SUMMARY')
            yield {'title': str(title) if title is not None else '', 'start': int(begin.timestamp()),
                   'end': int(finish.timestamp()), 'allDay': all_day}


found = []
for folder in sorted(os.listdir(root)):
    path = os.path.join(root, folder)
    if not os.path.isdir(path):
        continue
    name_file = os.path.join(path, 'displayname')
    title = open(name_file, encoding='utf-8').read().strip() if os.path.exists(name_file) else folder
    for file_name in sorted(f for f in os.listdir(path) if f.endswith('.ics')):
        with open(os.path.join(path, file_name), 'rb') as f:
            calendar = icalendar.Calendar.from_ical(f.read())
        events = [c for c in calendar.walk('VEVENT')]
        overridden = {}
        for e in events:
            if 'RECURRENCE-ID' in e:
                rid = e.get('RECURRENCE-ID')
                overridden.setdefault(str(e.get('UID')), set()).add(key(aware(rid, rid.dt)))
        for e in events:
            own = set() if 'RECURRENCE-ID' in e else overridden.get(str(e.get('UID')), set())
            for o in occurrences(e, own):
                o['calendar'] = title
                found.append(o)

print(json.dumps(found, ensure_ascii=False))
