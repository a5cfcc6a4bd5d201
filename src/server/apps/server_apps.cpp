// The server's face of the launcher panel: thin calls into AppsFeature, which works on the
// server's fields through the AppsState below.
#include "server/apps/apps_feature.h"
#include "server/server.h"

#include <QDir>
#include <QGuiApplication>

namespace kest {

namespace {

// Holds nothing but a reference to the server, so it must not outlive it. Changes go through the
// server's own setters, with lists and logs moved in, rather than straight into its fields.
class ServerAppsState final : public AppsState
{
public:
    explicit ServerAppsState(Server &server) : server_(server) {}

    const QList<AppInfo> &apps() const override { return server_.apps(); }
    void setApps(QList<AppInfo> apps) override { server_.setApps(std::move(apps)); }
    const LaunchDays &launchDays() const override { return server_.launchDays(); }
    void setLaunchDays(LaunchDays days) override { server_.setLaunchDays(std::move(days)); }
    const UsageLog &usage() const override { return server_.usage(); }
    void setUsage(UsageLog usage) override { server_.setUsage(std::move(usage)); }
    bool usagePending() const override { return server_.usagePending(); }
    void setUsagePending(bool pending) override { server_.setUsagePending(pending); }
    void broadcast(const Message &message) override { server_.broadcast(message); }

private:
    Server &server_;
};

} // namespace

void Server::setUpApps()
{
    // The state comes first because the feature is built on a reference to it. The forwarding
    // methods below use m_appsFeature without a null check, so this method must run before them.
    m_appsState = std::make_unique<ServerAppsState>(*this);
    // The helper's own desktop-file ID, so that it never lists itself.
    QString own = QGuiApplication::desktopFileName();
    // Cuts the eight characters of the suffix: "org.example.helper.desktop" becomes
    // "org.example.helper". A name without the suffix stays as it is.
    if (own.endsWith(QLatin1String(".desktop")))
        own.chop(8);
    // The usage adapter keeps a reference to preferences(), not a copy, so that store must stay
    // alive as long as the feature may read or write usage.
    m_appsFeature = new AppsFeature(*m_appsState, workspace(), UsagePreference::in(preferences()),
                                    m_userInitiatedPool, own, this);
    // Has to follow the creation of the feature, since loadUsage() calls through m_appsFeature.
    m_usage.counts = loadUsage();
}

void Server::refreshApps()
{
    m_appsFeature->refreshApps();
}

msg::RunningApps Server::runningAppsMessage() const
{
    return m_appsFeature->runningAppsMessage();
}

msg::Usage Server::usageMessage() const
{
    return m_appsFeature->usageMessage();
}

void Server::appsLaunchedOrTerminated(bool launched)
{
    m_appsFeature->appsLaunchedOrTerminated(launched);
}

void Server::appActivated(const QString &bundleID)
{
    m_appsFeature->appActivated(bundleID);
}

void Server::scheduleUsageSend()
{
    m_appsFeature->scheduleUsageSend();
}

void Server::sendUsage()
{
    m_appsFeature->sendUsage();
}

UsageLog::Counts Server::loadUsage() const
{
    return m_appsFeature->loadUsage(QDir::homePath());
}

void Server::observeApplications()
{
    m_appsFeature->observeWorkspace();
}

} // namespace kest
