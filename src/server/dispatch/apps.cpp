/*
 * Launches an application for a tablet and answers on its link. An application that is not in
 * m_apps or has no location is refused at once; otherwise the answer waits for the launch to
 * report.
 */
#include "server/server.h"

#include "platform/workspace.h"
#include "server/dispatch/reply.h"

#include <QCoreApplication>

namespace kest {

namespace {

// The reason is also the lookup key, and translate() returns it unchanged when no translation is
// found.
msg::Result refused(const char *reason)
{
    return msg::Result{false, QCoreApplication::translate("Server", reason)};
}

} // namespace

void Server::openApp(const QString &bundleID, Wire &link)
{
    const bool listed = std::any_of(m_apps.cbegin(), m_apps.cend(),
                                    [&](const AppInfo &app) { return app.bundleID == bundleID; });
    if (!listed) {
        link.send(refused("허용 목록에 없는 앱"));
        return;
    }
    const std::optional<QString> location = workspace().applicationLocation(bundleID);
    if (!location) {
        link.send(refused("앱을 찾을 수 없음"));
        return;
    }
    // The workspace reports on a thread of its own; the answer leaves from the main thread.
    const QPointer<Server> self(this);
    // The link may be gone by the time the launch reports, so the callback holds a QPointer
    // instead of the reference.
    const QPointer<Wire> asker(&link);
    workspace().openApplication(*location, [self, asker](std::optional<QString> error) {
        if (!self)
            return;
        dispatch::onMainThread(self, [asker, error = std::move(error)] {
            dispatch::reply(asker, msg::Result{!error, error});
        });
    });
}

} // namespace kest
