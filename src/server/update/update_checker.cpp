/*
 * Makes one GET request for each check and lets Update::newerVersion judge the body, so the caller
 * receives either a newer version or none.
 */
#include "server/update/update_checker.h"

#include "server/update/update.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace kest {

UpdateChecker::UpdateChecker(QUrl versionFile, QString currentVersion, QObject *parent)
    : QObject(parent), versionFile_(std::move(versionFile)), currentVersion_(std::move(currentVersion))
{
}

void UpdateChecker::check(std::function<void(std::optional<QString>)> done)
{
    if (versionFile_.isEmpty()) {
        // Answered from the event loop, so that `done` never runs inside check(), just as with a
        // real request.
        QTimer::singleShot(0, this, [done = std::move(done)] { done(std::nullopt); });
        return;
    }
    QNetworkRequest request(versionFile_);
    request.setTransferTimeout(60'000);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = network_.get(request);
    // As the checker's child, a reply still under way is deleted with it.
    reply->setParent(this);
    connect(reply, &QNetworkReply::finished, this, [this, reply, done = std::move(done)] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // The status is tested as well because Qt reports no error for other successes, such as
        // 204.
        if (reply->error() != QNetworkReply::NoError || !status.isValid() || status.toInt() != 200) {
            done(std::nullopt);
            return;
        }
        done(Update::newerVersion(reply->readAll(), currentVersion_));
    });
}

} // namespace kest
