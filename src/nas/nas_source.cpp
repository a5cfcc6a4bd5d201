#include "nas/nas_source.h"

#include "nas/dsm_http.h"
#include "nas/dsm_values.h"
#include "nas/task.h"
#include "nas/nas_texts.h"
#include "platform/notifier.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"

#include <QTimer>
#include <QUuid>

namespace kest {
namespace {

// A table of share sizes only when every value is a whole number stored as one.
QMap<QString, qint64> storedShareSizes(const Preferences &preferences)
{
    const std::optional<QVariantMap> stored = preferences.map(QString::fromLatin1(prefkey::nasShareSizes));
    if (!stored)
        return {};
    QMap<QString, qint64> sizes;
    for (auto it = stored->cbegin(); it != stored->cend(); ++it) {
        switch (it.value().typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::Long:
        case QMetaType::UInt:
        case QMetaType::UShort:
            sizes.insert(it.key(), it.value().toLongLong());
            break;
        default:
            return {};
        }
    }
    return sizes;
}

std::optional<QDateTime> storedDate(const Preferences &preferences)
{
    const QVariant v = preferences.value(QString::fromLatin1(prefkey::nasShareSizesAt));
    if (v.typeId() != QMetaType::QDateTime || !v.toDateTime().isValid())
        return std::nullopt;
    return v.toDateTime();
}

template<class T>
bool assign(T &member, const T &value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

template<class T>
void detach(Task<T> &&task)
{
    Task<T> dropped = std::move(task); // runs on and frees itself when it ends
}

} // namespace

const QStringList NASSource::cpuLoadKeys{QStringLiteral("user_load"), QStringLiteral("system_load"),
                                         QStringLiteral("other_load")};

NASSource::NASSource(NASSetup setup, QObject *parent)
    : QObject(parent)
    , setup_(std::move(setup))
    , keychain_(setup_.secrets, setup_.log)
    , http_(std::make_unique<DsmHttp>(setup_.tls))
{
    const Preferences &preferences = *setup_.preferences;
    host_ = preferences.text(QString::fromLatin1(prefkey::nasHost)).value_or(QString());
    user_ = preferences.text(QString::fromLatin1(prefkey::nasUser)).value_or(QString());
    shareSizes_ = storedShareSizes(preferences);
    shareSizesAt_ = storedDate(preferences);

    // Children of the monitor: they tick only while it exists. The utilisation poll does
    // nothing unless a linked tablet wants the NAS, so its timer runs only then (see
    // updateUtilTimer) rather than waking the process every 5 s for nothing.
    utilTimer_ = new QTimer(this);
    connect(utilTimer_, &QTimer::timeout, this, &NASSource::pollUtilization);
    utilTimer_->setInterval(setup_.timings.utilizationPeriod);
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &NASSource::start);
    timer_->start(setup_.timings.refreshPeriod);

    start();
}

NASSource::~NASSource() = default;

void NASSource::start()
{
    if (!configured()) {
        setInfo(std::nullopt);
        return;
    }
    if (loginBlocked_)
        return;
    detach(refresh());
}

Task<Done> NASSource::refresh()
{
    const quint64 generation = generation_;
    if (!sid_) {
        setActiveHost(std::nullopt);
        bool answered = false;
        for (const QString &candidate : hostCandidates()) {
            const Probe probed = co_await probe(candidate);
            if (probed == Probe::Gone || isStale(generation))
                co_return Done{};
            if (probed == Probe::Answers) {
                setActiveHost(candidate);
                answered = true;
                break;
            }
        }
        if (!answered) {
            fail(NASFailure::error(nastext::unreachable(host_)));
            emit refreshFinished();
            co_return Done{};
        }
        const Outcome<QString> session = co_await login(generation);
        if (session.isGone())
            co_return Done{};
        if (!session) {
            // The NAS refused, no password is stored, or the answer was no object: wait
            // for the user instead of asking again every minute.
            if (session.failure.kind == NASFailure::Kind::Error)
                setLoginBlocked(true);
            fail(session.failure);
            emit refreshFinished();
            co_return Done{};
        }
        setSid(*session);
    }

    const Outcome<NASInfo> snapshot = co_await fetchAll(generation);
    if (snapshot.isGone() || isStale(generation))
        co_return Done{};
    if (snapshot)
        succeed(*snapshot);
    else
        fail(snapshot.failure);
    emit refreshFinished();
    co_return Done{};
}

void NASSource::succeed(NASInfo record)
{
    // The load figures of the last poll stay until the next poll answers, unless they are
    // another NAS's.
    if (info_ && !isOtherNas(loadNasGeneration_)) {
        record.cpu = info_->cpu;
        record.memory = info_->memory;
        record.memoryTotal = info_->memoryTotal;
        record.diskBusy = info_->diskBusy;
        record.rx = info_->rx;
        record.tx = info_->tx;
    }
    setInfo(record);
    pollUtilization();
    if (reachable_ == false)
        announce(nastext::returnTitle(), host_);
    setReachable(true);
}

void NASSource::fail(const NASFailure &failure)
{
    setSid(std::nullopt);
    const QString text = failure.shownText();
    NASInfo record;
    record.error = text;
    setInfo(record);
    if (reachable_ != false)
        announce(nastext::lossTitle(), host_ + QStringLiteral(" — ") + text);
    setReachable(false);
}

void NASSource::announce(const QString &title, const QString &body)
{
    Notice notice;
    notice.identifier = QStringLiteral("nas-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    notice.title = title;
    notice.body = body;
    notice.sound = true;
    std::weak_ptr<Notifier> notifier = setup_.notifier;
    setup_.notifier->requestAuthorization([notifier, notice](bool granted) {
        if (const std::shared_ptr<Notifier> n = notifier.lock(); n && granted)
            n->post(notice, [](bool) {});
    });
}

void NASSource::setMonitoring(bool on)
{
    if (on == monitoring_)
        return;
    monitoring_ = on;
    emit monitoringChanged();
    updateUtilTimer();
    if (on)
        pollUtilization();
}

void NASSource::setTabletLinked(bool linked)
{
    if (linked == tabletLinked_)
        return;
    tabletLinked_ = linked;
    // A tablet that links again gets fresh figures, not those from when the last one left;
    // the timer starts over from this poll.
    updateUtilTimer();
    if (linked)
        pollUtilization();
}

void NASSource::updateUtilTimer()
{
    if (monitoring_ && tabletLinked_)
        utilTimer_->start();
    else
        utilTimer_->stop();
}

void NASSource::pollUtilization()
{
    if (monitoring_ && tabletLinked_ && sid_)
        detach(fetchUtilization(generation_));
}

void NASSource::save(const QString &host, const QString &user, const QString &password)
{
    ++generation_;
    const QString newHost = dsm::trimSpacesAndTabs(host);
    const QString newUser = dsm::trimSpacesAndTabs(user);
    if (newHost != host_ || newUser != user_)
        forgetShareSizes();
    setHost(newHost);
    setUser(newUser);
    setup_.preferences->setValue(QString::fromLatin1(prefkey::nasHost), host_);
    setup_.preferences->setValue(QString::fromLatin1(prefkey::nasUser), user_);
    // Saved before the refresh below reads it: the keychain's calls run in order.
    if (!password.isEmpty())
        keychain_.post([user = user_, password](const Keychain &keychain) {
            keychain.save(SecretKind::nasPassword, user, password);
        });
    setSid(std::nullopt);
    setLoginBlocked(false);
    start();
}

void NASSource::submitOTP(const QString &typed)
{
    // Counted in characters: a numeral outside the Basic Multilingual Plane is one, not two.
    QString code;
    qsizetype numerals = 0;
    for (const char32_t c : typed.toUcs4())
        if (QChar::isNumber(c)) {
            code += QString::fromUcs4(&c, 1);
            ++numerals;
        }
    if (numerals < 6)
        return;
    ++generation_;
    setPendingOTP(code);
    setLoginBlocked(false);
    setSid(std::nullopt);
    start();
}

void NASSource::askPasswordStored(const QString &user, QObject *receiver, std::function<void(bool stored)> answer)
{
    keychain_.ask(
        receiver,
        [user](const Keychain &keychain) { return keychain.read(SecretKind::nasPassword, user).text.has_value(); },
        std::move(answer));
}

void NASSource::forgetShareSizes()
{
    // A measurement still running stops at its next step; the new NAS may measure at once.
    // Its cache, were it kept, would pass as fresh for a new NAS with the same share names.
    ++nasGeneration_;
    setMeasuringShares(false);
    setShareSizes({});
    setShareSizesAt(std::nullopt);
    setup_.preferences->remove(QString::fromLatin1(prefkey::nasShareSizes));
    setup_.preferences->remove(QString::fromLatin1(prefkey::nasShareSizesAt));
}

void NASSource::saveShareSizes()
{
    QVariantMap stored;
    for (auto it = shareSizes_.cbegin(); it != shareSizes_.cend(); ++it)
        stored.insert(it.key(), QVariant::fromValue(it.value()));
    setup_.preferences->setValue(QString::fromLatin1(prefkey::nasShareSizes), stored);
}

// Setters: an equal value is stored silently (a record compares field by field).
void NASSource::setHost(const QString &v)
{
    if (assign(host_, v))
        emit hostChanged();
}

void NASSource::setUser(const QString &v)
{
    if (assign(user_, v))
        emit userChanged();
}

void NASSource::setInfo(const std::optional<NASInfo> &v)
{
    if (assign(info_, v))
        emit infoChanged();
}

void NASSource::setSid(const std::optional<QString> &v)
{
    if (assign(sid_, v))
        emit sidChanged();
}

void NASSource::setLoginBlocked(bool v)
{
    if (assign(loginBlocked_, v))
        emit loginBlockedChanged();
}

void NASSource::setReachable(std::optional<bool> v)
{
    if (assign(reachable_, v))
        emit reachableChanged();
}

void NASSource::setActiveHost(const std::optional<QString> &v)
{
    if (assign(activeHost_, v))
        emit activeHostChanged();
}

void NASSource::setNeedsOTP(bool v)
{
    if (assign(needsOTP_, v))
        emit needsOTPChanged();
}

void NASSource::setPendingOTP(const std::optional<QString> &v)
{
    if (assign(pendingOTP_, v))
        emit pendingOTPChanged();
}

void NASSource::setShareSizes(const QMap<QString, qint64> &v)
{
    if (assign(shareSizes_, v))
        emit shareSizesChanged();
}

void NASSource::setShareSizesAt(const std::optional<QDateTime> &v)
{
    if (assign(shareSizesAt_, v))
        emit shareSizesAtChanged();
}

void NASSource::setMeasuringShares(bool v)
{
    if (assign(measuringShares_, v))
        emit measuringSharesChanged();
}

void NASSource::setShareVolumes(const QMap<QString, QString> &v)
{
    if (assign(shareVolumes_, v))
        emit shareVolumesChanged();
}


} // namespace kest
