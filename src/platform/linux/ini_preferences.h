#pragma once

#include "platform/preferences.h"

#include <QMutex>
#include <QSettings>

namespace kest {

// One INI file per domain, <configRoot>/Kestovar/<domain>.conf, the file and its folder
// made private to the user when opened. Every write is synced to disk at once.
class IniPreferences final : public Preferences {
public:
    static constexpr char organisation[] = "Kestovar";
    static constexpr char helperDomain[] = "helper";

    // $XDG_CONFIG_HOME, else ~/.config.
    static QString defaultConfigRoot();

    // `domain` must pass isPreferenceDomainName.
    IniPreferences(const QString &configRoot, const QString &domain);

    QString filePath() const;

    QVariant value(const QString &key) const override;
    bool contains(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;
    std::unique_ptr<Preferences> domain(const QString &name) const override;

private:
    QString configRoot_;
    mutable QMutex mutex_;
    mutable QSettings settings_;
};

} // namespace kest
