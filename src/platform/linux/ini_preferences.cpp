#include "platform/linux/ini_preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kest {
namespace {

QString domainFile(const QString &configRoot, const QString &domain)
{
    return configRoot + QLatin1Char('/') + QLatin1String(IniPreferences::organisation)
        + QLatin1Char('/') + domain + QLatin1String(".conf");
}

// Makes the folder and the file readable and writable by the user alone before anything
// is read or written, creating them when missing: a file written by hand (the pairing code,
// before the settings window exists) gets the usual umask's 0644, and the settings file is
// replaced atomically on every sync, the replacement taking over the permissions of the
// file it replaces.
QString prepareFile(const QString &configRoot, const QString &domain)
{
    const QString path = domainFile(configRoot, domain);
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    return path;
}

} // namespace

QString IniPreferences::defaultConfigRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

IniPreferences::IniPreferences(const QString &configRoot, const QString &domain)
    : configRoot_(configRoot)
    , settings_(prepareFile(configRoot, domain), QSettings::IniFormat)
{
    // One file, nothing inherited from system-wide or organisation-wide files.
    settings_.setFallbacksEnabled(false);
}

QString IniPreferences::filePath() const
{
    return settings_.fileName();
}

QVariant IniPreferences::value(const QString &key) const
{
    QMutexLocker lock(&mutex_);
    return settings_.value(key);
}

bool IniPreferences::contains(const QString &key) const
{
    QMutexLocker lock(&mutex_);
    return settings_.contains(key);
}

void IniPreferences::setValue(const QString &key, const QVariant &value)
{
    if (key.isEmpty())
        return;
    QMutexLocker lock(&mutex_);
    settings_.setValue(key, value);
    settings_.sync();
}

void IniPreferences::remove(const QString &key)
{
    // An empty key would remove every key of the file.
    if (key.isEmpty())
        return;
    QMutexLocker lock(&mutex_);
    settings_.remove(key);
    settings_.sync();
}

std::unique_ptr<Preferences> IniPreferences::domain(const QString &name) const
{
    if (!isPreferenceDomainName(name))
        return nullptr;
    return std::make_unique<IniPreferences>(configRoot_, name);
}

} // namespace kest
