#pragma once

#include "platform/secret_changes.h"

namespace kest {

// The Secret Service's own signals on the session bus: a collection made, changed (locked
// or unlocked) or deleted, and the same of an item in any collection.
class SecretServiceChanges final : public SecretChanges {
    Q_OBJECT
public:
    explicit SecretServiceChanges(QObject *parent = nullptr);

private slots:
    void noticed();
};

} // namespace kest
