#include "sources/extras/extras_source.h"

#include "platform/clipboard.h"
#include "platform/idle_clock.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "platform/process_table.h"
#include "platform/workspace.h"
#include "protocol/model/outage_store.h"

#include <QTimer>

namespace kest {

namespace {

const QString netKey = QStringLiteral("net");
const QString backupKey = QStringLiteral("backup");
const QString recentKey = QStringLiteral("recent");
const QString processesKey = QStringLiteral("processes");
const QString clipboardKey = QStringLiteral("clipboard");
const QString rendersKey = QStringLiteral("renders");
const QString downloadsKey = QStringLiteral("downloads");

constexpr int appTimePeriodMs = 5'000;
constexpr int fastPeriodMs = 3'000;
constexpr int pingPeriodMs = 10'000;
constexpr int publicIPPeriodMs = 600'000;
constexpr int clipboardPeriodMs = 1'000;
constexpr int backupPeriodMs = 60'000;
// A process asked to quit gets this long before the list is read again.
constexpr int quitSettleMs = 1'000;

} // namespace

ExtrasSource::ExtrasSource(ExtrasPlatform platform, QObject *parent)
    : QObject(parent), platform_(std::move(platform)), work_(std::make_unique<SerialWorker>(QStringLiteral("extras")))
{
    appTime_ = appTimeFromPreference(platform_.preferences->value(QString::fromLatin1(prefkey::appTime)));
    outages_ = decodeOutages(platform_.preferences->value(QString::fromLatin1(prefkey::outages)));
    extras_.net = NetCheck{std::nullopt, std::nullopt, outages_};
    // What is on the clipboard already is taken only once it changes.
    clipChange_ = platform_.clipboard->changeCount();

    addTimer(appTimePeriodMs, &ExtrasSource::appTimeTick, Runs::always);
    addTimer(fastPeriodMs, &ExtrasSource::fastTick, Runs::whileLinked);
    addTimer(pingPeriodMs, &ExtrasSource::pingTick, Runs::whileLinked, netKey);
    addTimer(publicIPPeriodMs, &ExtrasSource::publicIPTick, Runs::whileLinked, netKey);
    addTimer(clipboardPeriodMs, &ExtrasSource::clipboardTick, Runs::whileLinked, clipboardKey);
    addTimer(backupPeriodMs, &ExtrasSource::backupTick, Runs::whileLinked, backupKey);
}

ExtrasSource::~ExtrasSource() = default;

void ExtrasSource::addTimer(int periodMs, void (ExtrasSource::*body)(), Runs runs, const QString &key)
{
    // A child of the source: it stops with it, so no tick ever reaches a source that is gone.
    auto *timer = new QTimer(this);
    timer->setInterval(periodMs);
    connect(timer, &QTimer::timeout, this, body);
    timers_.append(timer);
    if (runs == Runs::always)
        timer->start();
    else
        linkedTimers_.append({key, timer}); // see followLinkAndKeys
}

void ExtrasSource::followLinkAndKeys()
{
    // These ticks do nothing without a tablet, the keyed ones nothing while their key is not
    // wanted; their timers would still wake the whole process (the clipboard's every second).
    for (const auto &[key, timer] : std::as_const(linkedTimers_)) {
        if (!linked_ || (!key.isEmpty() && !wanted.contains(key)))
            timer->stop();
        else if (!timer->isActive())
            timer->start();
    }
}

void ExtrasSource::setLinked(bool linked)
{
    if (linked == linked_)
        return;
    linked_ = linked;
    // The figures kept from before the last tablet left are stale by now.
    if (linked_)
        startReadings(wanted);
    followLinkAndKeys();
}

void ExtrasSource::onWork(std::function<void()> body)
{
    work_->post(std::move(body));
}

bool ExtrasSource::wantedAndActive(const QString &key) const
{
    // The key first: active() is asked only when the key is wanted.
    return wanted.contains(key) && active();
}

void ExtrasSource::keyedTick(const QString &key, void (ExtrasSource::*action)())
{
    if (wantedAndActive(key))
        (this->*action)();
}

void ExtrasSource::appTimeTick()
{
    recordAppTime();
}

void ExtrasSource::fastTick()
{
    if (!active())
        return;
    if (wantedAndActive(processesKey))
        sampleProcesses();
    if (wantedAndActive(rendersKey))
        checkRenders();
    if (wantedAndActive(downloadsKey))
        refreshDownloads();
    sendIfChanged();
}

void ExtrasSource::pingTick()
{
    keyedTick(netKey, &ExtrasSource::runPing);
}

void ExtrasSource::publicIPTick()
{
    keyedTick(netKey, &ExtrasSource::fetchPublicIP);
}

void ExtrasSource::clipboardTick()
{
    keyedTick(clipboardKey, &ExtrasSource::checkClipboard);
}

void ExtrasSource::backupTick()
{
    keyedTick(backupKey, &ExtrasSource::readBackupInfo);
}

void ExtrasSource::wantedChanged(const QSet<QString> &previous)
{
    const QSet<QString> added = wanted - previous;
    startReadings(added);
    if (wanted.contains(recentKey) != previous.contains(recentKey)) {
        if (wanted.contains(recentKey))
            startRecentQuery();
        else
            stopRecentQuery();
    }
    followLinkAndKeys();
    if (!added.isEmpty())
        sendIfChanged();
}

void ExtrasSource::startReadings(const QSet<QString> &keys)
{
    // Shares are counted afresh, from two readings.
    if (keys.contains(processesKey))
        processBaseline_.reset();
    if (keys.contains(netKey)) {
        runPing();
        fetchPublicIP();
    }
    if (keys.contains(backupKey))
        readBackupInfo();
}

void ExtrasSource::sendIfChanged()
{
    extras_.appTime = todayAppTime();
    extras_.nas = nasInfo();
    if (lastSent_ && *lastSent_ == extras_)
        return;
    lastSent_ = extras_;
    send(msg::Extras{extras_});
}

void ExtrasSource::resendAll()
{
    lastSent_.reset();
    sendIfChanged();
    if (lastClip_)
        send(msg::Clipboard{*lastClip_});
    send(msg::RecentFiles{recent_});
    send(msg::Downloads{downloads_});
}

void ExtrasSource::handle(const Message &message)
{
    if (const auto *quitting = std::get_if<msg::Quit>(&message))
        quit(quitting->pid);
    else if (const auto *clip = std::get_if<msg::SetClipboard>(&message))
        setClipboard(clip->value);
}

void ExtrasSource::quit(qint32 pid)
{
    // Before anything else: signalling 0 or -1 would reach a whole process group or every
    // process, and 1 is the system's first process.
    if (pid <= 1)
        return;
    // Only a process the tablet was shown can be ended, and only while its id still names
    // that process: the start time from the reading that listed it is compared again.
    const auto listed = listedStarts_.constFind(pid);
    if (listed == listedStarts_.cend() || !platform_.processes)
        return;
    platform_.processes->terminate(pid, *listed);
    QTimer::singleShot(quitSettleMs, this, &ExtrasSource::refreshProcessesThenSend);
}

void ExtrasSource::refreshProcessesThenSend()
{
    sampleProcesses();
    // Still the list read before the quit; the new one leaves with a later send.
    sendIfChanged();
}

void ExtrasSource::recordAppTime()
{
    // Time counts only while the user is known to be there.
    const std::optional<double> idle = platform_.idle->secondsSinceLastInput();
    if (!idle || *idle >= appTimeIdleSeconds)
        return;
    const std::optional<QString> front = platform_.workspace->frontmostApplication();
    if (!front || front->isEmpty())
        return;
    const std::optional<QString> name = platform_.workspace->applicationName(*front);
    appNames_.insert(*front, name && !name->isEmpty() ? *name : *front);
    creditAppTime(appTime_, platform_.dayKeys.string(platform_.clock()), *front);
    platform_.preferences->setValue(QString::fromLatin1(prefkey::appTime), appTimeToPreference(appTime_));
}

QList<AppTime> ExtrasSource::todayAppTime() const
{
    return appTimesOfDay(appTime_, platform_.dayKeys.string(platform_.clock()), [this](const QString &bundleID) {
        if (const auto known = appNames_.constFind(bundleID); known != appNames_.constEnd())
            return *known;
        if (std::optional<QString> installed = platform_.workspace->applicationName(bundleID))
            return installed->remove(QStringLiteral(".app"));
        return bundleID;
    });
}

} // namespace kest
