#pragma once

#include <QObject>

namespace kest {

// Tells when the user's secret store may answer differently than before: a collection or an
// item was made, changed (unlocked, for one) or removed. Lives on the main thread.
class SecretChanges : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changed();
};

} // namespace kest
