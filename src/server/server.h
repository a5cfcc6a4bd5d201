#pragma once

#include "protocol/connection.h"
#include "protocol/model/message.h"
#include "server/apps/usage_log.h"
#include "platform/calendar_store.h"
#include "platform/desktop_picture.h"
#include "platform/notifier.h"
#include "platform/secret_store.h"
#include "server/calendar/calendar_feed.h"
#include "server/endpoint.h"
#include "server/links/link_timings.h"
#include "server/same_value.h"
#include "server/server_platform.h"
#include "server/update/update.h"
#include "server/update/update_checker.h"
#include "server/update/update_loop.h"
#include "server/wallpaper/wallpaper_renderer.h"
#include "sources/bookmarks/browser.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class QTimer;

namespace kest {

class ExtrasSource;
class KeychainQueue;
class NASSource;
class NowPlayingSource;
class Sampler;
class AppsFeature;
class AppsState;
class Workspace;
class ServiceBrowser;
class LinkRetries;
class Wire;

// A large preview file held for the tablet to fetch in chunks.
struct Transfer {
    QByteArray data;
    Date at;
    friend bool operator==(const Transfer &a, const Transfer &b)
    {
        return a.data == b.data && a.at.seconds == b.at.seconds;
    }
};

// The hub of the helper: every piece of state that links, pushes, file serving and the
// windows share, on the main thread only. Feature logic lives in its own files; this
// class holds the state, signals its changes and broadcasts.
//
// A whole-value write of an equal value stores silently; transfers, links, browser and
// usage signal on every write; in-place changes always signal.
class Server : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 clients READ clients NOTIFY clientsChanged)
    Q_PROPERTY(bool paired READ paired NOTIFY pairingKeyChanged)
    Q_PROPERTY(bool pairFailed READ pairFailed NOTIFY pairFailedChanged)
    Q_PROPERTY(bool chromeReadable READ chromeReadable NOTIFY chromeReadableChanged)

public:
    explicit Server(ServerPlatform platform, QObject *parent = nullptr);
    ~Server() override;

    // The one instance of the process, made and started on first use on the main thread.
    static Server &shared();
    // Ends the one instance while the application object still stands: its worker threads
    // and pools are joined here, not left running into the process's exit, where they
    // would use libraries already unloaded. shared() must not be called afterwards.
    static void endShared();

    // --- start-up and timers (startup/) -------------------------------------------------------
    // Construction loads the pairing key, makes the sources and fills every field; start()
    // then brings the helper to life: other copies are asked to quit, the update check, the
    // first refreshes, the sources' callbacks, the calendar, discovery, the eight repeating
    // timers and the workspace observers. Called once, by shared(); tests build servers that
    // never start.
    void start();
    // Hands the sources their callbacks (send, active, the NAS record), each holding the
    // server weakly, and from then on tells them whenever a tablet becomes or stops being
    // linked.
    void installSourceCallbacks();
    // Timer bodies. Wi-Fi rescan while a tablet is connected, then the bookmark refresh.
    void minuteTick();
    // While a tablet is connected: status, then the control snapshot when it changed.
    void statusTick();
    // The volumes, whether or not a tablet is connected.
    void storageTick();
    // While a tablet is connected: the batteries.
    void batteryTick();

    // --- observable state ----------------------------------------------------------------
    qint64 clients() const { return m_clients; }
    void setClients(qint64 v) { assign(m_clients, v, &Server::clientsChanged); }

    bool chromeReadable() const { return m_chromeReadable; }
    void setChromeReadable(bool v) { assign(m_chromeReadable, v, &Server::chromeReadableChanged); }

    const QList<AppInfo> &apps() const { return m_apps; }
    void setApps(QList<AppInfo> v) { assign(m_apps, std::move(v), &Server::appsChanged); }

    const std::optional<QByteArray> &pairingKey() const { return m_pairingKey; }
    void setPairingKey(std::optional<QByteArray> v) { assign(m_pairingKey, std::move(v), &Server::pairingKeyChanged); }
    bool paired() const { return m_pairingKey.has_value(); }
    // Whether the key of the stored pairing code has been looked for. Construction starts the
    // keychain read and the derivation off the main thread; the launch decision waits for them.
    bool pairingLoaded() const { return m_pairingLoaded; }

    bool pairFailed() const { return m_pairFailed; }
    void setPairFailed(bool v) { assign(m_pairFailed, v, &Server::pairFailedChanged); }

    const std::optional<QString> &versionProblem() const { return m_versionProblem; }
    void setVersionProblem(std::optional<QString> v) { assign(m_versionProblem, std::move(v), &Server::versionProblemChanged); }

    const std::optional<QString> &newVersion() const { return m_newVersion; }
    void setNewVersion(std::optional<QString> v) { assign(m_newVersion, std::move(v), &Server::newVersionChanged); }

    const QHash<QString, Transfer> &transfers() const { return m_transfers; }
    void setTransfers(QHash<QString, Transfer> v) { assignAlways(m_transfers, std::move(v), &Server::transfersChanged); }
    void insertTransfer(const QString &id, Transfer t);
    void removeTransfer(const QString &id);

    // The keys the tablets last asked for; replaced by setWanted (dispatch/wanted.cpp).
    const QSet<QString> &wanted() const { return m_wanted; }

    // The link of each discovered tablet. The server owns the links; a replaced or removed
    // link is cancelled by whoever removes it.
    const QHash<Endpoint, Wire *> &links() const { return m_links; }
    void setLinks(QHash<Endpoint, Wire *> v) { assignAlways(m_links, std::move(v), &Server::linksChanged); }
    void insertLink(const Endpoint &endpoint, Wire *wire);
    void removeLink(const Endpoint &endpoint);

    // When each link was created or last delivered a served message; never pruned.
    const QHash<Endpoint, Date> &heard() const { return m_heard; }
    void setHeard(const Endpoint &endpoint, Date when);

    // The running discovery browser; none after a failure until discovery starts again.
    ServiceBrowser *browser() const { return m_browser.get(); }
    void setBrowser(std::unique_ptr<ServiceBrowser> v);

    const QList<QTimer *> &timers() const { return m_timers; }
    void appendTimer(QTimer *timer);

    const QMap<QString, QList<Date>> &launchDays() const { return m_launchDays; }
    void setLaunchDays(QMap<QString, QList<Date>> v) { assign(m_launchDays, std::move(v), &Server::launchDaysChanged); }

    // Signals on every write, equal or not.
    const UsageLog &usage() const { return m_usage; }
    void setUsage(UsageLog v) { assignAlways(m_usage, std::move(v), &Server::usageChanged); }

    bool usagePending() const { return m_usagePending; }
    void setUsagePending(bool v) { assign(m_usagePending, v, &Server::usagePendingChanged); }

    const std::optional<QUrl> &wallpaperURL() const { return m_wallpaperURL; }
    void setWallpaperURL(std::optional<QUrl> v) { assign(m_wallpaperURL, std::move(v), &Server::wallpaperURLChanged); }

    const std::optional<QByteArray> &wallpaper() const { return m_wallpaper; }
    void setWallpaper(std::optional<QByteArray> v) { assign(m_wallpaper, std::move(v), &Server::wallpaperChanged); }

    const QList<CalEvent> &calendar() const { return m_calendar; }
    void setCalendar(QList<CalEvent> v) { assign(m_calendar, std::move(v), &Server::calendarChanged); }

    const ControlState &controls() const { return m_controls; }
    void setControls(ControlState v) { assign(m_controls, std::move(v), &Server::controlsChanged); }
    // The audio, Wi-Fi, Bluetooth, appearance, display and focus services of the quick
    // controls, for readControlState, performControl and rescanWifiInBackground.
    const ControlBackends &controlBackends() const { return m_platform.controls; }

    const QList<DesktopItem> &desktop() const { return m_desktop; }
    void setDesktop(QList<DesktopItem> v) { assign(m_desktop, std::move(v), &Server::desktopChanged); }

    const QList<Bookmark> &bookmarks() const { return m_bookmarks; }
    void setBookmarks(QList<Bookmark> v) { assign(m_bookmarks, std::move(v), &Server::bookmarksChanged); }

    const std::optional<Date> &bookmarksDate() const { return m_bookmarksDate; }
    void setBookmarksDate(std::optional<Date> v) { assign(m_bookmarksDate, std::move(v), &Server::bookmarksDateChanged); }

    bool calendarStarted() const { return m_calendarStarted; }
    void setCalendarStarted(bool v) { assign(m_calendarStarted, v, &Server::calendarStartedChanged); }

    // The browser whose bookmarks are served. The setter signals only a real change but
    // always runs the change handler, which acts only on a real change (bookmarks/).
    const std::optional<Browser> &bookmarkBrowser() const { return m_bookmarkBrowser; }
    void setBookmarkBrowser(std::optional<Browser> v);

    bool openSettingsIfUnreadable() const { return m_openSettingsIfUnreadable; }
    void setOpenSettingsIfUnreadable(bool v)
    {
        assign(m_openSettingsIfUnreadable, v, &Server::openSettingsIfUnreadableChanged);
    }

    const ServerPlatform &platform() const { return m_platform; }
    Preferences &preferences() const { return *m_platform.preferences; }
    Workspace &workspace() const { return *m_platform.workspace; }

    // Blocking work that a tablet waits for (application scans, listings, previews).
    QThreadPool &userInitiatedPool() { return m_userInitiatedPool; }
    // Thumbnail renders, which may take seconds each, kept apart so that they never hold up
    // a listing or a range read; a few at a time.
    QThreadPool &thumbnailPool() { return m_thumbnailPool; }
    // Blocking work that may wait behind the user's requests (the sidebar, the wallpaper,
    // bookmark reads, Wi-Fi rescans); low priority.
    QThreadPool &utilityPool() { return m_utilityPool; }

    // --- applications and usage log (server/apps/server_apps.cpp) ------------------------
    // Starts a background scan of the installed applications; its result is applied on the
    // main thread (launchDays, a usage push, and the list with running apps when it changed).
    void refreshApps();
    msg::RunningApps runningAppsMessage() const;
    msg::Usage usageMessage() const;
    // Workspace observers: launch (rescan 3 s later) or termination, and activation.
    void appsLaunchedOrTerminated(bool launched);
    void appActivated(const QString &bundleID);
    void scheduleUsageSend();
    void sendUsage();
    // The usage log to start with (the preference "usage", else the former build's file).
    UsageLog::Counts loadUsage() const;
    // Registers the launch, termination and activation observers.
    void observeApplications();
    AppsFeature &appsFeature() const { return *m_appsFeature; }

    // --- the sources, fixed for the server's life -------------------------------------------
    Sampler &sampler() const { return *m_sampler; }
    ExtrasSource &extrasSource() const { return *m_extrasSource; }
    NASSource &nas() const { return *m_nas; }
    NowPlayingSource &nowPlaying() const { return *m_nowPlaying; }

    // --- pushes ----------------------------------------------------------------------------
    // One envelope line to every link whose connection is ready at this moment; nothing
    // is held back for the others.
    void broadcast(const Message &message);

    // --- calendar (server_calendar.cpp) ------------------------------------------------------
    // The user's calendars, fixed for the server's life.
    CalendarStore &events() const { return *m_platform.calendar; }
    // Asks for calendar access (prompting only when forced) and, at the first grant,
    // refreshes and starts watching the calendars; once started, does nothing.
    void startCalendar(bool force);
    // Reads the events of this month and the next two and pushes them when they changed.
    void refreshCalendar();
    // The body of the calendar store's change watch.
    void calendarStoreChanged();

    // --- desktop picture (server_wallpaper.cpp) ------------------------------------------------
    // Renders and pushes the desktop picture when its address changed.
    void refreshWallpaper();

    // --- update check (server_update.cpp) -------------------------------------------------------
    // Starts the daily check for a newer helper; the first check runs once the main thread
    // is free. Later calls do nothing.
    void updateLoop();

    // --- the file sidebar (server/files/desktop_refresh.cpp) -----------------------------------
    // Rebuilds the sidebar on the utility pool; stores and broadcasts it when it changed.
    void refreshDesktop();
    // After a mount or unmount: broadcasts the volumes, then rebuilds the sidebar.
    void volumesChanged();
    // Registers the mount and unmount observer.
    void observeVolumes();

    // --- bookmarks (bookmarks/) ------------------------------------------------------------
    // Reads the chosen browser's bookmarks again in the background when its file's date
    // moved, the stored date was cleared or nothing has been read yet.
    void refreshBookmarks();
    // The bookmarkSource message for the current choice, installed browsers and readability.
    Message bookmarkSourceMessage() const;
    // A tablet's import request, naming a browser or none.
    void importBookmarks(const std::optional<QString> &name);
    // A tablet's open-page request: carried out only for an address of the served bookmarks.
    void openURL(const QString &address);
    // What shows the Full Disk Access guide; installed by the application shell.
    void setShowBookmarkImportGuide(std::function<void()> show) { m_showBookmarkImportGuide = std::move(show); }

    // The callbacks handed to the sources; each holds the server weakly.
    std::function<void(const Message &)> sourceSend();
    std::function<bool()> sourceActive();
    std::function<std::optional<NASInfo>()> sourceNasInfo();

    // --- tablet links (links/) --------------------------------------------------------------
    // Browses for tablets; each advertised endpoint gets one link while a pairing key exists.
    void startBrowsing();
    // Makes the links match the advertised endpoints.
    void reconcileLinks(const QSet<Endpoint> &results);
    using QObject::connect;
    // Opens one link to the endpoint (nothing without a pairing key).
    void connect(const Endpoint &endpoint);
    // The callbacks of a link; each acts only while the link is its endpoint's current one.
    void linkStateChanged(const Endpoint &endpoint, Wire *link, ConnectionState state);
    void versionMismatch(const Endpoint &endpoint, Wire *link, qint64 version);
    // Drops links that have been silent too long; the body of the 5 s pruning timer.
    void pruneLinks();
    // Stores a typed code (ignored unless it normalises to 8 characters) and starts over
    // with new links. The keychain and the key derivation work off the main thread; their
    // outcome is applied here later, and of codes entered in quick succession the last wins.
    void setPairingCode(const QString &text);
    const LinkTimings &linkTimings() const { return m_linkTimings; }
    void setLinkTimings(LinkTimings timings) { m_linkTimings = timings; }
    // The wait before a control command's second read of the snapshot; tests shorten it.
    std::chrono::milliseconds controlFollowUp() const { return m_controlFollowUp; }
    void setControlFollowUp(std::chrono::milliseconds wait) { m_controlFollowUp = wait; }

    // --- dispatch (dispatch/) ---------------------------------------------------------------
    // Serves one message read on a link: only from the endpoint's current link, which it
    // notes as alive; clears the version notice.
    void handle(const Endpoint &endpoint, Wire *link, const Message &message);

    // The cases of a served message. Replies go to `link`, the very link that asked, from
    // the main thread; background work runs on the user-initiated pool and hands its result
    // back before anything is stored or sent. A reply to a link that is gone by then is
    // dropped.
    // A tablet's `want`: replaces the one wanted set of the helper and tells the sources.
    void setWanted(QSet<QString> keys);
    // Answers `result`: refused unless listed in apps, else once the workspace opened it.
    void openApp(const QString &bundleID, Wire &link);
    // Carries a control command out and pushes the control snapshot now and 1.5 s later,
    // each time it changed.
    void control(const ControlCommand &command);
    // Re-reads the control snapshot; stores and broadcasts it when it changed.
    void rereadControls();
    // Opens, or shows in the file manager, a path the path rule admits; no reply.
    void openPath(const QString &path);
    void revealPath(const QString &path);
    // Always answers `folder` (empty when refused or unreadable).
    void listFolder(const QString &path, Wire &link);
    // One `thumbnail` per admitted path that renders, of the first 60, in completion order.
    void thumbnails(const QList<QString> &paths, Wire &link);
    // Answers one `previewData`; a file of more than 1,000,000 bytes becomes a transfer.
    void preview(const QString &path, Wire &link);
    // Answers `rangeData` when the range could be read.
    void readRange(const QString &path, qint64 offset, qint64 length, Wire &link);
    // Answers one `chunk` of a registered transfer; the chunk that reaches the end ends it.
    void fetchChunk(const QString &id, qint64 offset, qint64 length, Wire &link);
    // The preview's reply, main thread: registers the file as a transfer when it is too
    // large to travel inline, then sends `previewData` to the link while it exists.
    void sendPreview(PreviewData record, Wire *link);
    // The transfers registered less than 180 s before `now`.
    static QHash<QString, Transfer> pruneTransfers(const QHash<QString, Transfer> &transfers, Date now);

signals:
    void clientsChanged();
    void chromeReadableChanged();
    void appsChanged();
    void pairingKeyChanged();
    void pairFailedChanged();
    void versionProblemChanged();
    void newVersionChanged();
    void transfersChanged();
    void wantedChanged();
    void linksChanged();
    void heardChanged();
    void timersChanged();
    void launchDaysChanged();
    void usageChanged();
    void usagePendingChanged();
    void wallpaperURLChanged();
    void wallpaperChanged();
    void calendarChanged();
    void controlsChanged();
    void desktopChanged();
    void bookmarksChanged();
    void bookmarksDateChanged();
    void calendarStartedChanged();
    void openSettingsIfUnreadableChanged();
    void browserChanged();
    void bookmarkBrowserChanged();
    void pairingLoadedChanged();

private:
    bool isCurrentLink(const Endpoint &endpoint, const Wire *link) const;
    // Removes the endpoint's link and cancels its connection.
    void dropLink(const Endpoint &endpoint);
    void recountClients();
    void retryLinks();
    void sendReadySnapshot(Wire &link);
    void linkReadyPushes();
    // Tells the sources whether any tablet is linked now.
    void sourcesFollowLinks();
    void dispatch(Wire &link, const Message &message);
    Date now() const;

    template<class T>
    void assign(T &slot, T value, void (Server::*changed)())
    {
        const bool same = sameValue(slot, value);
        slot = std::move(value);
        if (!same)
            emit(this->*changed)();
    }
    template<class T>
    void assignAlways(T &slot, T value, void (Server::*changed)())
    {
        slot = std::move(value);
        emit(this->*changed)();
    }

    void setUpApps();
    // Looks for the key of the pairing code in the keychain, else of the one an older helper
    // left in the preferences, and applies it unless a code was entered or a key set meanwhile.
    // While the keychain fails to answer, the preference's key serves, and the keychain is
    // read again on a timer and whenever the secret store changes.
    void loadStoredPairingKey();
    void readStoredPairingKey(UnlockPrompt prompt);
    void storedPairingKeyRead(quint64 entries, bool failed, std::optional<QByteArray> key);
    // A key for links that replaces the one they were made with: they are made again.
    void rekeyLinks(std::optional<QByteArray> key);
    // A code's key, derived off the main thread: stored and links rebuilt.
    void applyPairingKey(std::optional<QByteArray> key);
    // A repeating timer of the server, appended to `timers`, its body holding the server weakly.
    void addTimer(std::chrono::seconds period, void (Server::*body)());

    ServerPlatform m_platform;
    // The pairing code's keychain calls and key derivations, in the order asked.
    std::unique_ptr<KeychainQueue> m_keychain;
    // Counts the codes entered; an outcome for an earlier one is not applied.
    quint64 m_pairingEntries = 0;
    bool m_pairingLoaded = false;
    // The stored pairing code is read again after a failed read; one read at a time.
    QTimer *m_storedCodeAgain = nullptr;
    bool m_storedCodeReading = false;
    // The key of the preference's code, in use while the keychain does not answer.
    std::optional<QByteArray> m_keyWhileKeychainFails;
    qint64 m_clients = 0;
    bool m_chromeReadable = true;
    QList<AppInfo> m_apps;
    std::optional<QByteArray> m_pairingKey;
    bool m_pairFailed = false;
    std::optional<QString> m_versionProblem;
    std::optional<QString> m_newVersion;
    QHash<QString, Transfer> m_transfers;
    QSet<QString> m_wanted;
    QHash<Endpoint, Wire *> m_links;
    QHash<Endpoint, Date> m_heard;
    std::unique_ptr<ServiceBrowser> m_browser;
    LinkTimings m_linkTimings;
    std::unique_ptr<LinkRetries> m_linkRetries;
    std::chrono::milliseconds m_controlFollowUp{};
    std::unique_ptr<Sampler> m_sampler;
    ExtrasSource *m_extrasSource = nullptr;
    NASSource *m_nas = nullptr;
    NowPlayingSource *m_nowPlaying = nullptr;
    QList<QTimer *> m_timers;
    UsageLog m_usage;
    QMap<QString, QList<Date>> m_launchDays;
    bool m_usagePending = false;
    std::optional<QUrl> m_wallpaperURL;
    std::optional<QByteArray> m_wallpaper;
    QList<CalEvent> m_calendar;
    ControlState m_controls = initialControls();
    QList<DesktopItem> m_desktop;
    QList<Bookmark> m_bookmarks;
    std::optional<Date> m_bookmarksDate;
    bool m_calendarStarted = false;
    bool m_openSettingsIfUnreadable = false;

    QThreadPool m_userInitiatedPool;
    QThreadPool m_thumbnailPool;
    std::unique_ptr<AppsState> m_appsState;
    AppsFeature *m_appsFeature = nullptr;
    // Workers of the calendar, desktop picture and update check. Declared after the
    // platform, whose services they use, so that they are gone before it.
    std::unique_ptr<CalendarFeed> m_calendarFeed = std::make_unique<CalendarFeed>(*m_platform.calendar);
    std::unique_ptr<WallpaperRenderer> m_wallpaperRenderer = std::make_unique<WallpaperRenderer>();
    std::unique_ptr<UpdateChecker> m_updateChecker =
        std::make_unique<UpdateChecker>(m_platform.versionFile, Update::currentVersion());
    std::unique_ptr<UpdateLoop> m_updateLoop = std::make_unique<UpdateLoop>(*m_updateChecker);

    std::optional<Browser> m_bookmarkBrowser;
    std::function<void()> m_showBookmarkImportGuide;

    // Declared last, so it is destroyed first: its destructor waits for running jobs while
    // everything else still exists.
    QThreadPool m_utilityPool;

    void bookmarkBrowserDidSet(std::optional<Browser> old);
    void finishBookmarkRead(bool readable, QList<Bookmark> list);

    // Not a valid snapshot (nothing can be locked, slept or focused), so the first real
    // read always differs and is pushed.
    static ControlState initialControls();
};

} // namespace kest
