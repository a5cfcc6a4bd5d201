#pragma once

#include "nas/nas_failure.h"
#include "nas/nas_setup.h"
#include "platform/keychain_queue.h"
#include "protocol/model/nas_records.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QUrl>
#include <QObject>
#include <QStringList>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace kest {

class DsmHttp;
struct Done;
template<class T>
class Task;

// The NAS monitor: keeps the latest record of one NAS, refreshed every 60 s while an address
// and an account are set, its load polled every 5 s while a linked tablet wants "nas", and
// tells the user when the NAS is lost and when it comes back. Everything runs on the main thread;
// requests are awaited without blocking it, and refreshes, load polls and a folder-size
// measurement may be in flight together, each reading the session and address current when
// its request is built.
class NASSource : public QObject {
    Q_OBJECT
public:
    using NASError = kest::NASError;
    static constexpr std::array<int, 3> sessionLostCodes{106, 107, 119};
    static const QStringList cpuLoadKeys;

    // Reads the settings, schedules the 5 s and 60 s timers and starts a first refresh.
    explicit NASSource(NASSetup setup, QObject *parent = nullptr);
    ~NASSource() override;

    const QString &host() const { return host_; }
    const QString &user() const { return user_; }
    const std::optional<NASInfo> &info() const { return info_; }
    const std::optional<QString> &sid() const { return sid_; }
    QTimer *timer() const { return timer_; }
    bool monitoring() const { return monitoring_; }
    bool tabletLinked() const { return tabletLinked_; }
    QTimer *utilTimer() const { return utilTimer_; }
    bool loginBlocked() const { return loginBlocked_; }
    std::optional<bool> reachable() const { return reachable_; }
    const std::optional<QString> &activeHost() const { return activeHost_; }
    bool needsOTP() const { return needsOTP_; }
    const std::optional<QString> &pendingOTP() const { return pendingOTP_; }
    const QMap<QString, qint64> &shareSizes() const { return shareSizes_; }
    const std::optional<QDateTime> &shareSizesAt() const { return shareSizesAt_; }
    bool measuringShares() const { return measuringShares_; }
    const QMap<QString, QString> &shareVolumes() const { return shareVolumes_; }
    bool configured() const { return !host_.isEmpty() && !user_.isEmpty(); }

    // Refreshes now unless a failed login stopped refreshes; forgets the record when no
    // address or account is set.
    void start();
    // A tablet wants "nas", and a tablet is linked: together they gate the 5 s load poll,
    // which runs at once when either turns on while the other holds. Only a tablet reads the
    // load figures, so none is asked of the NAS while none is linked.
    void setMonitoring(bool on);
    void setTabletLinked(bool linked);
    void pollUtilization();
    // From the NAS window: new settings (an empty password keeps the stored one).
    void save(const QString &host, const QString &user, const QString &password);
    // From the settings window: a two-step code for the next login.
    void submitOTP(const QString &typed);
    // For the NAS window: whether a password is stored for `user`, answered later on the main
    // thread while `receiver` exists, after every keychain call of the monitor asked before.
    // The password itself never leaves the keychain's thread.
    void askPasswordStored(const QString &user, QObject *receiver, std::function<void(bool stored)> answer);

    // The request layer.
    QStringList hostCandidates() const;
    QString baseURL() const;
    enum class Probe { Answers, Silent, Gone };
    Task<Probe> probe(QString address);
    Task<Outcome<QJsonObject>> fetchJSON(QUrl url, std::optional<QByteArray> form, std::chrono::milliseconds idle);
    Task<Outcome<QJsonObject>> call(QString api, QString method, int version, QString extra);
    static std::optional<double> number(const QJsonValue &value);
    // `generation`: the settings generation of the refresh that logs in (see refresh).
    Task<Outcome<QString>> login(quint64 generation);

    // The snapshot and the load figures.
    Task<Outcome<NASInfo>> fetchAll(quint64 generation);
    // `generation`: the settings generation of the poll; a later save drops its answer.
    Task<Done> fetchUtilization(quint64 generation);

    // Shared-folder sizes.
    // A measurement carries the NAS generation it began with: once a save names another
    // address or account, it sends and writes nothing more.
    void measureShares(const QStringList &names);
    Task<Done> measureShareSizes(QStringList names, quint64 nasGeneration);
    Task<Outcome<qint64>> dirSize(QString path, quint64 nasGeneration);
    QList<NASInfo::Share> sharesFromMeasuredSizes() const;

signals:
    void hostChanged();
    void userChanged();
    void infoChanged();
    void sidChanged();
    void monitoringChanged();
    void loginBlockedChanged();
    void reachableChanged();
    void activeHostChanged();
    void needsOTPChanged();
    void pendingOTPChanged();
    void shareSizesChanged();
    void shareSizesAtChanged();
    void measuringSharesChanged();
    void shareVolumesChanged();
    // A refresh has finished and its outcome is stored.
    void refreshFinished();

private:
    // Carries the settings generation it began with; once a save or a two-step code has
    // moved it on, the refresh is stale and applies nothing (login effects included).
    Task<Done> refresh();
    bool isStale(quint64 generation) const { return generation != generation_; }
    bool isOtherNas(quint64 nasGeneration) const { return nasGeneration != nasGeneration_; }
    void updateUtilTimer();
    // Another address or account: the sizes measured, or being measured, belong to another NAS.
    void forgetShareSizes();
    void succeed(NASInfo record);
    void fail(const NASFailure &failure);
    void announce(const QString &title, const QString &body);
    void saveShareSizes();

    void setHost(const QString &v);
    void setUser(const QString &v);
    void setInfo(const std::optional<NASInfo> &v);
    void setSid(const std::optional<QString> &v);
    void setLoginBlocked(bool v);
    void setReachable(std::optional<bool> v);
    void setActiveHost(const std::optional<QString> &v);
    void setNeedsOTP(bool v);
    void setPendingOTP(const std::optional<QString> &v);
    void setShareSizes(const QMap<QString, qint64> &v);
    void setShareSizesAt(const std::optional<QDateTime> &v);
    void setMeasuringShares(bool v);
    void setShareVolumes(const QMap<QString, QString> &v);

    NASSetup setup_;
    KeychainQueue keychain_;
    std::unique_ptr<DsmHttp> http_;
    // Moved on by every save and two-step code.
    quint64 generation_ = 0;
    // Moved on by a save that changes the address or the account.
    quint64 nasGeneration_ = 0;
    // The NAS (its nasGeneration_) whose poll gave the load figures of the record shown.
    quint64 loadNasGeneration_ = 0;
    // Whether a tablet is linked now (told by the server).
    bool tabletLinked_ = false;

    QString host_;
    QString user_;
    std::optional<NASInfo> info_;
    std::optional<QString> sid_;
    QTimer *timer_ = nullptr;
    bool monitoring_ = false;
    QTimer *utilTimer_ = nullptr;
    bool loginBlocked_ = false;
    std::optional<bool> reachable_;
    std::optional<QString> activeHost_;
    bool needsOTP_ = false;
    // The last keychain read of a login had no answer: the next does not ask for an unlock.
    bool keychainFailed_ = false;
    std::optional<QString> pendingOTP_;
    QMap<QString, qint64> shareSizes_;
    std::optional<QDateTime> shareSizesAt_;
    bool measuringShares_ = false;
    QMap<QString, QString> shareVolumes_;
};

} // namespace kest
