#include "server/server.h"

#include "platform/service_discovery.h"

#include <QCoreApplication>

// Silence and foreign protocol versions.

namespace kest {

void Server::pruneLinks()
{
    const double now = this->now().seconds;
    const double silence = std::chrono::duration<double>(m_linkTimings.silence).count();
    QList<Endpoint> stale;
    for (auto it = links().cbegin(); it != links().cend(); ++it)
        if (now - heard().value(it.key(), Date::distantPast()).seconds > silence)
            stale.append(it.key());
    if (stale.isEmpty())
        return;
    for (const Endpoint &endpoint : std::as_const(stale))
        dropLink(endpoint);
    // Endpoints still advertised are connected again at once.
    if (browser())
        reconcileLinks(browser()->results());
    else
        recountClients();
}

void Server::versionMismatch(const Endpoint &endpoint, Wire *link, qint64 version)
{
    // A notice already shown stays; the line does not count as a sign of life.
    if (!isCurrentLink(endpoint, link) || versionProblem())
        return;
    if (version > 0)
        setVersionProblem(QCoreApplication::translate(
            "Server", "Kestovar Helper가 오래된 버전이에요. 지원 페이지에서 새 버전을 받아 주세요."));
    else
        setVersionProblem(QCoreApplication::translate(
            "Server", "아이패드의 Kestovar 앱이 오래된 버전이에요. App Store에서 업데이트해 주세요."));
}

} // namespace kest
