/*
 * Records start-up as a list of short strings, so that a test can compare the order of steps with
 * an expected list. platform() gives the server wrappers that forward to the fakes and stubs with
 * fixed answers, and their noted calls append to one shared list. Workspace and mounts are noted
 * when something connects to their signals, not when they are called. Constructing a server can
 * already add entries, so a test of start() alone clears the list first; timers appear only if
 * watchTimers() ran before they were appended.
 */
#pragma once

#include "fakes/fake_running_copies.h"
#include "platform/mount_watcher.h"
#include "platform/preference_keys.h"
#include "server/files/file_test_support.h"
#include "server/server.h"
#include "server/server_fixture.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QStringList>
#include <QThread>

#include <memory>

// A fake server platform whose services note, in one journal, the start-up steps that reach
// them on the main thread, and the server's timers as they are appended.

namespace kest::test {

using Journal = std::shared_ptr<QStringList>;

// Needs a running QCoreApplication, whose thread counts as the main one.
inline void note(const Journal &journal, const QString &entry)
{
    // Calls from workers are dropped: their order varies between runs, and the list has no lock.
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        journal->append(entry);
}

class JournaledSecrets final : public SecretStore {
public:
    JournaledSecrets(std::shared_ptr<SecretStore> inner, Journal journal) : inner_(std::move(inner)), journal_(std::move(journal)) {}
    // The entry names the account, not the kind. A read made on a worker leaves none, so a
    // "keychain" entry means that the main thread itself did the read.
    SecretRead read(const SecretId &item, UnlockPrompt prompt) override
    {
        note(journal_, QStringLiteral("keychain ") + item.account);
        return inner_->read(item, prompt);
    }
    Outcome store(const SecretId &item, const QByteArray &secret) override { return inner_->store(item, secret); }
    void remove(const SecretId &item) override { inner_->remove(item); }

private:
    std::shared_ptr<SecretStore> inner_;
    Journal journal_;
};

class JournaledPreferences final : public Preferences {
public:
    JournaledPreferences(std::shared_ptr<Preferences> inner, Journal journal) : inner_(std::move(inner)), journal_(std::move(journal)) {}
    QVariant value(const QString &key) const override
    {
        // Other keys are forwarded without an entry, so reading one more preference does not
        // change the expected list.
        if (key == QLatin1String(prefkey::pairingCode) || key == QLatin1String(prefkey::usage))
            note(journal_, QStringLiteral("preference ") + key);
        return inner_->value(key);
    }
    bool contains(const QString &key) const override { return inner_->contains(key); }
    void setValue(const QString &key, const QVariant &value) override { inner_->setValue(key, value); }
    void remove(const QString &key) override { inner_->remove(key); }
    // The domain comes back unwrapped: reads through it are not noted, whatever their key.
    std::unique_ptr<Preferences> domain(const QString &name) const override { return inner_->domain(name); }

private:
    std::shared_ptr<Preferences> inner_;
    Journal journal_;
};

class JournaledWifi final : public WifiSystem {
public:
    JournaledWifi(std::shared_ptr<WifiSystem> inner, Journal journal) : inner_(std::move(inner)), journal_(std::move(journal)) {}
    std::optional<WifiInterfaceState> readInterface() override { return inner_->readInterface(); }
    void setPower(bool on) override { inner_->setPower(on); }
    void join(const WifiScanResult &network) override { inner_->join(network); }
    void requestScan() override
    {
        note(journal_, QStringLiteral("wifi rescan"));
        inner_->requestScan();
    }

private:
    std::shared_ptr<WifiSystem> inner_;
    Journal journal_;
};

class JournaledPicture final : public DesktopPicture {
public:
    explicit JournaledPicture(Journal journal) : journal_(std::move(journal)) {}
    // Can append although it is const, because the const covers the shared pointer and not the
    // list behind it.
    std::optional<QUrl> pictureURL() const override
    {
        note(journal_, QStringLiteral("wallpaper"));
        return std::nullopt;
    }

private:
    Journal journal_;
};

class JournaledCalendar final : public CalendarStore {
public:
    explicit JournaledCalendar(Journal journal) : journal_(std::move(journal)) {}
    CalendarAuthorization authorizationStatus() const override
    {
        note(journal_, QStringLiteral("calendar"));
        return CalendarAuthorization::denied;
    }
    // The answer handler is dropped uncalled, so a caller that waits for it waits forever.
    void requestFullAccess(AccessAnswer) override {}
    void refreshSourcesIfNecessary() override {}
    QList<CalendarEvent> events(const QDateTime &, const QDateTime &) const override { return {}; }

private:
    Journal journal_;
};

class JournaledBookmarks final : public BookmarkReader {
public:
    explicit JournaledBookmarks(Journal journal) : journal_(std::move(journal)) {}
    std::optional<Browser> bookmarkBrowser() const override { return Browser::chrome; }
    void setBookmarkBrowser(std::optional<Browser>) override {}
    QList<Browser> installed() const override { return {}; }
    // The journal shows this date query; readBookmarks() leaves no entry.
    std::optional<Date> bookmarksFileDate() const override
    {
        note(journal_, QStringLiteral("bookmarks"));
        return std::nullopt;
    }
    QList<Bookmark> readBookmarks() const override { return {}; }
    bool bookmarksReadable() const override { return true; }
    void openBookmark(const QString &) override {}

private:
    Journal journal_;
};

class JournaledDiscovery final : public ServiceDiscovery {
public:
    JournaledDiscovery(std::shared_ptr<ServiceDiscovery> inner, Journal journal) : inner_(std::move(inner)), journal_(std::move(journal)) {}
    // The entry carries the service type, as in "browse _morvanel._tcp". Lookups through resolve()
    // are not noted.
    std::unique_ptr<ServiceBrowser> browse(const QString &type, BrowseHandlers handlers) override
    {
        note(journal_, QStringLiteral("browse ") + type);
        return inner_->browse(type, std::move(handlers));
    }
    std::unique_ptr<PendingResolve> resolve(const ServiceInstance &instance, ResolveHandler handler) override
    {
        return inner_->resolve(instance, std::move(handler));
    }

private:
    std::shared_ptr<ServiceDiscovery> inner_;
    Journal journal_;
};

// Notes every signal the server starts to observe.
template<class Base>
class Observed final : public Base {
public:
    explicit Observed(Journal journal) : journal_(std::move(journal)) {}

protected:
    // Qt calls this once per connection, so two connections to one signal give two entries. name()
    // has no parameter list, which gives "observe mountsChanged". Connections made inside Base's
    // constructor are missed, since this override is not yet in effect there.
    void connectNotify(const QMetaMethod &signal) override
    {
        note(journal_, QStringLiteral("observe ") + QString::fromLatin1(signal.name()));
    }

private:
    Journal journal_;
};

struct JournalPlatform {
    JournalPlatform()
    {
        // The callback holds its own share of the list, not a pointer to this struct.
        fakes.copies->onAsk = [j = journal] { note(j, QStringLiteral("other copies")); };
    }

    ServerPlatform platform() const
    {
        // Starts from the plain fakes; a service not replaced below works but leaves no entry.
        ServerPlatform p = fakes.platform();
        p.secrets = std::make_shared<JournaledSecrets>(fakes.secrets, journal);
        p.preferences = std::make_shared<JournaledPreferences>(fakes.preferences, journal);
        p.desktopPicture = std::make_shared<JournaledPicture>(journal);
        p.calendar = std::make_shared<JournaledCalendar>(journal);
        p.bookmarks = std::make_shared<JournaledBookmarks>(journal);
        p.discovery = std::make_shared<JournaledDiscovery>(fakes.discovery, journal);
        p.controls.wifi = std::make_shared<JournaledWifi>(fakes.controls->wifi, journal);
        p.workspace = workspace;
        p.mounts = mounts;
        p.files = files.services();
        return p;
    }

    // Notes each timer the server appends, by its period in seconds.
    void watchTimers(Server &server) const
    {
        // With the server as context object, the connection ends with it, so the captured
        // reference is not used afterwards.
        QObject::connect(&server, &Server::timersChanged, &server, [&server, j = journal] {
            // Takes the last timer as the new one, so the signal must follow each append with the
            // interval already set. Whole seconds only: 300000 ms gives "timer 300", and 500 ms
            // would give "timer 0".
            note(j, QStringLiteral("timer %1").arg(server.timers().last()->interval() / 1000));
        });
    }

    // Must stay declared before workspace and mounts: members are initialised in this order, and
    // both copy this pointer.
    Journal journal = std::make_shared<QStringList>();
    FakeServerPlatform fakes;
    FakeFileServices files;
    // Kept by its concrete type so that a test can query the same object the server uses, such as
    // its scan count.
    std::shared_ptr<Observed<FakeWorkspace>> workspace = std::make_shared<Observed<FakeWorkspace>>(journal);
    std::shared_ptr<Observed<MountWatcher>> mounts = std::make_shared<Observed<MountWatcher>>(journal);
};

} // namespace kest::test
