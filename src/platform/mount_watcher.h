#pragma once

#include <QObject>

namespace kest {

// Tells when a volume was mounted or unmounted. Lives on the main thread and signals there.
class MountWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void mountsChanged();
};

} // namespace kest
