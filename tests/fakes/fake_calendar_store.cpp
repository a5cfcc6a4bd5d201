/*
 * Queues access requests until a test answers them, oldest first, and serves events from memory.
 * Each fetch notes its window and thread under the same mutex that guards the events, so a test
 * can check where a fetch ran.
 */
#include "fakes/fake_calendar_store.h"

#include <QMutexLocker>

namespace kest {

void FakeCalendarStore::requestFullAccess(AccessAnswer answer)
{
    ++requests;
    pending_.append(std::move(answer));
}

QList<CalendarEvent> FakeCalendarStore::events(const QDateTime &start, const QDateTime &end) const
{
    QMutexLocker lock(&mutex_);
    ++fetches;
    lastStart_ = start;
    lastEnd_ = end;
    lastThread_ = QThread::currentThread();
    // The window is only recorded: all events come back, even those outside it.
    return events_;
}

void FakeCalendarStore::setEvents(QList<CalendarEvent> events)
{
    QMutexLocker lock(&mutex_);
    events_ = std::move(events);
}

void FakeCalendarStore::answerNext(bool granted, std::optional<QString> error)
{
    if (pending_.isEmpty())
        return;
    // Taken off the queue before it is called, so an answer handler may make a new request.
    const AccessAnswer answer = pending_.takeFirst();
    // Set before the call, so the handler already sees full access; a refusal leaves the status
    // alone.
    if (granted)
        status = CalendarAuthorization::fullAccess;
    answer(granted, std::move(error));
}

QDateTime FakeCalendarStore::lastStart() const
{
    QMutexLocker lock(&mutex_);
    return lastStart_;
}

QDateTime FakeCalendarStore::lastEnd() const
{
    QMutexLocker lock(&mutex_);
    return lastEnd_;
}

} // namespace kest

namespace kest {

QThread *FakeCalendarStore::lastThread() const
{
    QMutexLocker lock(&mutex_);
    return lastThread_;
}

} // namespace kest
