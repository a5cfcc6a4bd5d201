/*
 * Decides whether the helper starts with the desktop session and keeps its autostart entry up to
 * date. registerLoginItem drives the rest: it checks the program's place, builds the wanted text,
 * compares it with the file on disk and writes when they differ. A remembered preference tells a
 * first launch from one where the entry was deleted. The wanted text depends on the program path
 * alone, so a moved program shows up as a difference.
 */
#include "app/login_item.h"

#include "app/ormelin_app.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace kest {

bool shouldRegister(const QString &programPath, const QString &prefix)
{
    // Without the closing slash, "/opt/app" would also match "/opt/app-old/helper"; a prefix
    // lacking it registers nothing.
    return prefix.endsWith(QLatin1Char('/')) && programPath.startsWith(prefix);
}

std::optional<QString> quotedExecArgument(const QString &programPath)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : programPath) {
        if (c.category() == QChar::Other_Control)
            return std::nullopt;
        switch (c.unicode()) {
        case '"':
        case '`':
        case '$':
            // Escaped for the quoting (\$), then the backslash for the string value (\\$).
            quoted += QLatin1String("\\\\") + c;
            break;
        // One backslash becomes four: reading the string value halves them to two, and the quoting
        // halves those to one.
        case '\\':
            quoted += QLatin1String("\\\\\\\\");
            break;
        // A single "%" begins a field code in an Exec key, so "50%" is written as "50%%".
        case '%':
            quoted += QLatin1String("%%");
            break;
        default:
            quoted += c;
        }
    }
    return quoted + QLatin1Char('"');
}

std::optional<QString> autostartEntry(const QString &programPath)
{
    const std::optional<QString> exec = quotedExecArgument(programPath);
    if (!exec)
        return std::nullopt;
    // The three values go into one arg call, which replaces the markers in a single pass. With
    // chained calls, a path containing "%2" could have its own text taken for a marker.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Exec=%2\n"
                          "Icon=%3\n"
                          "Terminal=false\n"
                          "NoDisplay=true\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(QString::fromLatin1(OrmelinApp::name), *exec, QString::fromLatin1(OrmelinApp::bundleIdentifier));
}

namespace {

// "X-<Desktop>-Autostart-enabled": each desktop's own switch (GNOME's, MATE's, …).
bool isDesktopAutostartSwitch(const QByteArray &key)
{
    static constexpr QByteArrayView prefix = "X-";
    static constexpr QByteArrayView suffix = "-Autostart-enabled";
    // The size must exceed 2 + 18, so a desktop name of at least one character is required:
    // "X--Autostart-enabled" has exactly 20 and is refused.
    return key.size() > prefix.size() + suffix.size() && key.startsWith(prefix) && key.endsWith(suffix);
}

} // namespace

bool autostartDisabled(const QByteArray &entry)
{
    bool mainGroup = false;
    for (const QByteArray &raw : entry.split('\n')) {
        const QByteArray line = raw.trimmed();
        // Each group header switches the flag, so a "Hidden=true" inside an action group, or
        // before the first header, does not count.
        if (line.startsWith('[')) {
            mainGroup = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!mainGroup || equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if ((key == "Hidden" && value == "true") || (isDesktopAutostartSwitch(key) && value == "false"))
            return true;
    }
    return false;
}

void registerLoginItem(const QString &programPath, const QString &prefix, const QString &autostartFolder,
                       Preferences &preferences)
{
    if (!shouldRegister(programPath, prefix))
        return;
    const std::optional<QString> entry = autostartEntry(programPath);
    if (!entry)
        return;
    const QByteArray wanted = entry->toUtf8();
    const QString writtenKey = QString::fromLatin1(prefkey::loginItemWritten);
    const QString path =
        QDir(autostartFolder).filePath(QString::fromLatin1(OrmelinApp::bundleIdentifier) + QLatin1String(".desktop"));
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly)) {
        const QByteArray current = existing.readAll();
        existing.close();
        // Turned off by the user, or as it should be: left as it is.
        if (autostartDisabled(current) || current == wanted) {
            // Remembered even though nothing was written: if this file is deleted later, the next
            // launch sees a deletion and not a first launch.
            preferences.setValue(writtenKey, true);
            return;
        }
    } else if (existing.exists() || preferences.boolean(writtenKey).value_or(false)) {
        return; // unreadable, or deleted by the user after the first launch
    }
    if (!QDir().mkpath(autostartFolder))
        return;
    // QSaveFile collects the text in a temporary file and replaces the entry on commit, so no
    // half-written entry is seen.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(wanted);
    if (file.commit()) // a failed write leaves the previous entry in place
        preferences.setValue(writtenKey, true);
}

QString userAutostartFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1String("/autostart");
}

QString installPrefix()
{
    // Set at build time; the slash is added below when absent because shouldRegister insists on
    // it.
    QString prefix = QStringLiteral(KEST_INSTALL_PREFIX);
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    return prefix;
}

} // namespace kest
