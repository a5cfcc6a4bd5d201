#include "platform/running_copies.h"
#include "server/server.h"
#include "server/weak_owner.h"
#include "sources/controls/controls.h"
#include "sources/extras/extras_source.h"
#include "sources/media/now_playing_source.h"

// The helper's start-up after construction, in its fixed order, and the server's timers.

namespace kest {

namespace {

using std::chrono::seconds;

constexpr seconds calendarPeriod{300};
constexpr seconds minutePeriod{60};
constexpr seconds wallpaperPeriod{60};
constexpr seconds statusPeriod{2};
constexpr seconds pruningPeriod{5};
constexpr seconds storagePeriod{300};
constexpr seconds batteryPeriod{60};
constexpr seconds sidebarPeriod{30};

} // namespace

void Server::start()
{
    // The newest copy stays.
    if (m_platform.copies)
        m_platform.copies->askOthersToQuit();
    // Its first check runs once the main thread is free, after start-up.
    updateLoop();
    refreshApps();
    refreshWallpaper();
    installSourceCallbacks();
    // Asks nothing: acts only when the calendars are readable already.
    startCalendar(false);

    addTimer(calendarPeriod, &Server::refreshCalendar);
    rescanWifiInBackground(m_platform.controls);
    refreshBookmarks();
    addTimer(minutePeriod, &Server::minuteTick);
    startBrowsing();
    addTimer(wallpaperPeriod, &Server::refreshWallpaper);
    addTimer(statusPeriod, &Server::statusTick);
    addTimer(pruningPeriod, &Server::pruneLinks);
    addTimer(storagePeriod, &Server::storageTick);
    addTimer(batteryPeriod, &Server::batteryTick);

    // Launch, termination and activation, then mounts and unmounts.
    observeApplications();
    observeVolumes();

    refreshDesktop();
    addTimer(sidebarPeriod, &Server::refreshDesktop);
}

void Server::installSourceCallbacks()
{
    extrasSource().send = sourceSend();
    extrasSource().active = sourceActive();
    extrasSource().nasInfo = sourceNasInfo();
    nowPlaying().send = sourceSend();
    nowPlaying().active = sourceActive();
    // Their timers that only serve a tablet run while one is linked.
    connect(this, &Server::clientsChanged, this, &Server::sourcesFollowLinks, Qt::UniqueConnection);
    sourcesFollowLinks();
}

void Server::addTimer(seconds period, void (Server::*body)())
{
    // Never stopped; the server deletes its timers when it ends.
    QTimer *timer = makeRepeatingTimer(period);
    weakOwnerTimerCall(timer, this, body);
    appendTimer(timer);
}

} // namespace kest
