#pragma once

#include "platform/preferences.h"

#include <QMap>

#include <memory>

namespace kest {

// Preferences in memory. Like a settings file read back from disk, a plain
// top-level number or flag comes back as text; maps keep their contents'
// types. Domains opened through one fake share one memory, so a test can look
// at what was written to another domain.
class FakePreferences final : public Preferences {
public:
    using Domains = QMap<QString, QVariantMap>;

    explicit FakePreferences(QString domain = QStringLiteral("helper"),
                             std::shared_ptr<Domains> memory = std::make_shared<Domains>());

    QVariant value(const QString &key) const override;
    bool contains(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;
    std::unique_ptr<Preferences> domain(const QString &name) const override;

    // What every domain holds now, by domain name.
    const Domains &domains() const { return *memory_; }

private:
    QString domain_;
    std::shared_ptr<Domains> memory_;
};

} // namespace kest
