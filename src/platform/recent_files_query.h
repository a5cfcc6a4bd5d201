#pragma once

#include "protocol/json/date.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kest {

// One file the desktop records as recently used.
struct RecentResult {
    QString path;
    std::optional<Date> lastUsed;
};

// A live query of the recently used files under the user's home folder, most recently used
// first. Main thread only.
class RecentFilesQuery {
public:
    virtual ~RecentFilesQuery() = default;

    // What the query gathers: files used at or after `since`. Called before the first start;
    // a later start keeps it.
    virtual void configure(Date since) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // The results of the last gathering, in the query's order.
    virtual QList<RecentResult> results() const = 0;

    // Called on the main thread once the first gathering is done and after every batch of
    // changes while the query runs. Installed by the user of the query.
    std::function<void()> updated = [] {};
};

} // namespace kest
