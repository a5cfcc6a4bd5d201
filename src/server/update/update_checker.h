#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

namespace kest {

// Fetches the version file and tells whether it names a newer helper. The transfer runs
// in the background; the answer comes on the main thread.
class UpdateChecker : public QObject {
    Q_OBJECT
public:
    // An empty address switches the check off: every check finds nothing.
    UpdateChecker(QUrl versionFile, QString currentVersion, QObject *parent = nullptr);

    // Any failure (no answer within 60 s, a status other than 200, an unreadable body,
    // no newer version) gives none. `done` runs only while the checker exists.
    void check(std::function<void(std::optional<QString>)> done);

private:
    QUrl versionFile_;
    QString currentVersion_;
    QNetworkAccessManager network_;
};

} // namespace kest
