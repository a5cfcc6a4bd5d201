#pragma once

#include "platform/calendar_store.h"

#include <QMutex>
#include <QThread>

#include <atomic>

namespace kest {

// A calendar store in memory. Access requests wait until the test answers them, so a
// test can hold two requests open at once; events() may be called from any thread.
class FakeCalendarStore final : public CalendarStore {
    Q_OBJECT
public:
    using CalendarStore::CalendarStore;

    CalendarAuthorization status = CalendarAuthorization::notDetermined;

    CalendarAuthorization authorizationStatus() const override { return status; }
    void requestFullAccess(AccessAnswer answer) override;
    void refreshSourcesIfNecessary() override { ++sourceRefreshes; }
    QList<CalendarEvent> events(const QDateTime &start, const QDateTime &end) const override;

    void setEvents(QList<CalendarEvent> events);
    // Answers the oldest open request.
    void answerNext(bool granted, std::optional<QString> error = std::nullopt);
    void emitChanged() { emit changed(); }

    int openRequests() const { return int(pending_.size()); }
    int requests = 0;
    int sourceRefreshes = 0;
    mutable std::atomic<int> fetches{0};
    // The window of the last fetch.
    QDateTime lastStart() const;
    QDateTime lastEnd() const;
    QThread *lastThread() const;

private:
    QList<AccessAnswer> pending_;
    mutable QMutex mutex_;
    QList<CalendarEvent> events_;
    mutable QDateTime lastStart_;
    mutable QDateTime lastEnd_;
    mutable QThread *lastThread_ = nullptr;
};

} // namespace kest
