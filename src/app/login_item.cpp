#include "app/login_item.h"

#include "app/ormelin_app.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

namespace kest {

bool shouldRegister(const QString &programPath, const QString &prefix)
{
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
        case '\\':
            quoted += QLatin1String("\\\\\\\\");
            break;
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

void registerLoginItem(const QString &programPath, const QString &prefix, const QString &autostartFolder)
{
    if (!shouldRegister(programPath, prefix))
        return;
    const std::optional<QString> entry = autostartEntry(programPath);
    if (!entry || !QDir().mkpath(autostartFolder))
        return;
    QSaveFile file(QDir(autostartFolder).filePath(QString::fromLatin1(OrmelinApp::bundleIdentifier)
                                                   + QLatin1String(".desktop")));
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(entry->toUtf8());
    file.commit(); // a failed write leaves the previous entry in place
}

QString userAutostartFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1String("/autostart");
}

QString installPrefix()
{
    QString prefix = QStringLiteral(KEST_INSTALL_PREFIX);
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    return prefix;
}

} // namespace kest
