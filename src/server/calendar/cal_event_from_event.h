#pragma once

#include "platform/calendar_store.h"
#include "protocol/model/status_records.h"

namespace kest {

// The tablet's form of one event: no title becomes the empty text, the calendar's
// colour is given in sRGB, grey when the calendar has none.
CalEvent fromEvent(const CalendarEvent &event);

} // namespace kest
