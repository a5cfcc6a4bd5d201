/*
 * Keeps the last date configured and counts the calls, while results come only from the test.
 * Starting or stopping changes the flag and a counter but leaves `entries` as they are.
 */
#pragma once

#include "platform/recent_files_query.h"

namespace kest {

// A recent-files query whose results the test sets; `deliver` plays one update.
class FakeRecentFilesQuery final : public RecentFilesQuery {
public:
    void configure(Date s) override
    {
        since = s;
        ++configures;
    }
    void start() override
    {
        running = true;
        ++starts;
    }
    void stop() override
    {
        running = false;
        ++stops;
    }
    bool isRunning() const override { return running; }
    QList<RecentResult> results() const override { return entries; }

    void deliver(QList<RecentResult> found)
    {
        // Replaced before updated() is called, so a listener that reads results() finds the new
        // list.
        entries = std::move(found);
        updated();
    }

    QList<RecentResult> entries;
    std::optional<Date> since;
    bool running = false;
    int configures = 0, starts = 0, stops = 0;
};

} // namespace kest
