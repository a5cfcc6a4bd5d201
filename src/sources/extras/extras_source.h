#pragma once

#include "protocol/model/message.h"
#include "sources/extras/app_time.h"
#include "sources/extras/download_listing.h"
#include "sources/extras/extras_platform.h"
#include "sources/extras/process_list.h"
#include "sources/extras/serial_worker.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;
class QTimer;

namespace kest {

// The tablet's extras panel and clipboard: today's application time, the busiest processes,
// the network check, the backup state, render progress and the NAS record, gathered into one
// Extras record that is sent whenever it changed; the clipboard while "clipboard" is wanted;
// the Downloads folder and the recently used files, each sent as its own list when it
// changed; and the tablet's quit and setClipboard commands. Main thread only; blocking readings run on the
// serial "extras" worker and are stored back on the main thread.
class ExtrasSource : public QObject {
public:
    explicit ExtrasSource(ExtrasPlatform platform, QObject *parent = nullptr);
    ~ExtrasSource() override;

    // Installed by the server after construction.
    std::function<void(const Message &)> send = [](const Message &) {};
    std::function<bool()> active = [] { return false; };
    std::function<std::optional<NASInfo>()> nasInfo = [] { return std::optional<NASInfo>{}; };
    // The keys of the last `want`; the server stores them here, then calls wantedChanged.
    QSet<QString> wanted;

    // --- entry operations, called by the server -------------------------------------------
    // Starts the work and the timers of newly wanted keys; "recent" and the timers also stop
    // when their key leaves.
    void wantedChanged(const QSet<QString> &previous);
    // Whether any tablet is linked; the server tells each change. The timers that only serve
    // a tablet stop when the last link drops (the wanted keys stay); when a tablet is linked
    // again, each wanted reading runs at once, as for a newly wanted key, and the timers
    // start again.
    void setLinked(bool linked);
    // Carries out quit and setClipboard; every other message is ignored. Never answers.
    void handle(const Message &message);
    // For a link that just became ready: the extras (always), the clipboard when one was
    // captured, the recent files and the downloads.
    void resendAll();

    // --- timer bodies, in the order the timers were made ---------------------------------------
    // The application time runs always, the fast tick while a tablet is linked, the keyed ones
    // while a tablet is linked and their key is wanted.
    void appTimeTick();    // 5 s
    void fastTick();       // 3 s
    void pingTick();       // 10 s, "net"
    void publicIPTick();   // 600 s, "net"
    void clipboardTick();  // 1 s, "clipboard"
    void backupTick();     // 60 s, "backup"
    const QList<QTimer *> &timers() const { return timers_; }

    // --- shared by the readings ---------------------------------------------------------------
    // Completes the record (application time, NAS) and sends it when it differs from the last
    // one sent; with no link ready it reaches nobody, but still counts as sent.
    void sendIfChanged();
    // Runs the body on the "extras" worker; not run once the source is gone.
    void onWork(std::function<void()> body);

    // --- application time ---------------------------------------------------------------------
    void recordAppTime();
    QList<AppTime> todayAppTime() const;
    const AppTimeTable &appTime() const { return appTime_; }

    // --- clipboard ------------------------------------------------------------------------------
    void checkClipboard();
    const std::optional<Clip> &lastClip() const { return lastClip_; }

    // --- tool readings ------------------------------------------------------------------------
    // Each starts its blocking part on the worker and stores its result on the main thread.
    void runPing();
    void applyPing(std::optional<double> milliseconds);
    void fetchPublicIP();
    void applyPublicIP(const std::optional<QString> &address);
    // Reads the process table; the list compares two readings, so the first reading (or one
    // after a long pause) is followed by a second one shortly.
    void sampleProcesses();
    void applyProcessReading(ProcessSnapshot reading);
    // Shows the busiest processes, keeping the start time of each.
    void applyProcesses(QList<ListedProcess> ranked);
    void readBackupInfo();
    void applyBackup(const BackupInfo &info);

    // --- render progress ----------------------------------------------------------------------
    // Picks the render applications and reads their windows on the worker; without trust it
    // asks for it once per run and keeps the lists it has.
    void checkRenders();
    void applyRenders(QList<RenderJob> renders, std::optional<QList<RenderJob>> fcpTasks);
    bool askedAX() const { return askedAX_; }

    // --- downloads and recent files -------------------------------------------------------
    void refreshDownloads();
    void applyDownloads(const QList<DownloadEntry> &entries);
    // Starts the recent-files query, configured at its first start only.
    void startRecentQuery();
    void stopRecentQuery();
    // Rebuilds the recent-files list from the query's results; sent only when it changed
    // and a tablet is connected.
    void collectRecent();
    const QList<DesktopItem> &downloads() const { return downloads_; }
    const QList<DesktopItem> &recent() const { return recent_; }
    const QHash<QString, QByteArray> &iconCache() const { return iconCache_; }

    const Extras &extras() const { return extras_; }
    const std::optional<Extras> &lastSent() const { return lastSent_; }
    const QList<NetCheck::Outage> &outages() const { return outages_; }
    int fails() const { return fails_; }
    bool pingRunning() const { return pingRunning_; }

private:
    void quit(qint32 pid);
    void setClipboard(const Clip &clip);
    void refreshProcessesThenSend();
    // A timer body that acts only while the key is wanted and a tablet is connected; the key
    // is tested first.
    void keyedTick(const QString &key, void (ExtrasSource::*action)());
    bool wantedAndActive(const QString &key) const;
    // Hands a result from the worker back to the main thread, while the source lives.
    template<class F>
    void onMain(F body);
    enum class Runs { always, whileLinked };
    // A timer running `whileLinked` with a key runs only while that key is wanted too.
    void addTimer(int periodMs, void (ExtrasSource::*body)(), Runs runs, const QString &key = {});
    // Starts the timers that should run now and stops the others.
    void followLinkAndKeys();
    // The readings a key starts at once when it is newly wanted, for these keys.
    void startReadings(const QSet<QString> &keys);
    // The icon of a listed path: remembered, else drawn and remembered.
    std::optional<QByteArray> cachedIcon(const QString &path, const QString &name, const QString &kind);

    ExtrasPlatform platform_;
    Extras extras_;
    std::optional<Extras> lastSent_;
    QList<QTimer *> timers_;
    // The timers that run only while a tablet is linked, each with its key (empty: none).
    QList<std::pair<QString, QTimer *>> linkedTimers_;
    bool linked_ = false;
    AppTimeTable appTime_;
    QHash<QString, QString> appNames_;
    QList<NetCheck::Outage> outages_;
    int fails_ = 0;
    bool pingRunning_ = false;
    // The reading the next one is compared with.
    std::optional<ProcessSnapshot> processBaseline_;
    // The start time of each listed process, by id, from the reading that listed it.
    QHash<qint32, quint64> listedStarts_;
    qint64 clipChange_ = 0;
    std::optional<Clip> lastClip_;
    bool askedAX_ = false;
    QList<DesktopItem> downloads_;
    QHash<QString, QByteArray> iconCache_;
    QList<DesktopItem> recent_;
    bool recentObserving_ = false;
    QNetworkAccessManager *network_ = nullptr;
    // Declared last, so it is destroyed first: it waits for the running reading while
    // everything else still exists.
    std::unique_ptr<SerialWorker> work_;
};

template<class F>
void ExtrasSource::onMain(F body)
{
    // A call queued to a source that is destroyed before it runs is dropped with it.
    QMetaObject::invokeMethod(this, std::move(body), Qt::QueuedConnection);
}

} // namespace kest
