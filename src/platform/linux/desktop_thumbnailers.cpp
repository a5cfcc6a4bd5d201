/*
 * Makes thumbnails by running the external programs that .thumbnailer files describe. The
 * constructor turns the folders into an ordered entry list, going through parseEntry and
 * splitCommand for each file. render walks that list and hands each match to run, which fills in
 * the command, runs the program in a temporary folder and decodes the image it leaves there. A
 * failure along the way becomes an empty optional or a null image, so an unusable entry or a
 * failed tool simply gives way to the next one.
 */
#include "platform/linux/desktop_thumbnailers.h"

#include "platform/child_processes.h"
#include "platform/helper_ending.h"
#include "platform/linux/qt_image_decoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace kest {

namespace {

// Unescapes a desktop-entry value (\s \n \t \r \\).
QString unescapeValue(const QString &value)
{
    QString out;
    for (int i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept; the size test also keeps
        // the read of the next character in range.
        if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
            out.append(value[i]);
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's': out.append(QLatin1Char(' ')); break;
        case 'n': out.append(QLatin1Char('\n')); break;
        case 't': out.append(QLatin1Char('\t')); break;
        case 'r': out.append(QLatin1Char('\r')); break;
        case '\\': out.append(QLatin1Char('\\')); break;
        // An unknown escape keeps its backslash, because an Exec value is unescaped a second time
        // by splitCommand. For example, "a\\\\b" in the file becomes "a\\b" here and a\b as the
        // final argument.
        default: out.append(QLatin1Char('\\')).append(next); break;
        }
    }
    return out;
}

std::optional<DesktopThumbnailers::Entry> readEntry(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto text = DesktopThumbnailers::parseEntry(f.readAll(), QFileInfo(file).fileName());
    if (!text)
        return std::nullopt;
    const QString &tryExec = text->tryExec;
    // TryExec may be a bare name, searched for in PATH, or a path tested directly; the entry is
    // dropped when both tests fail.
    if (!tryExec.isEmpty() && QStandardPaths::findExecutable(tryExec).isEmpty() && !QFileInfo(tryExec).isExecutable())
        return std::nullopt;
    return text->entry;
}

} // namespace

DesktopThumbnailers::DesktopThumbnailers(const QStringList &dirs, int timeoutMs)
    : m_timeoutMs(timeoutMs)
{
    QStringList seen;
    for (const QString &dir : dirs) {
        // Sorting by name fixes the order inside a folder, and with it which of two thumbnailers
        // for the same type is tried first.
        const QFileInfoList files =
            QDir(dir).entryInfoList({QStringLiteral("*.thumbnailer")}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QFileInfo &file : files) {
            // An entry of the same name in an earlier folder overrides this one.
            if (seen.contains(file.fileName()))
                continue;
            // Noted before the file is parsed, so an earlier entry that turns out unusable still
            // hides a later one of the same name.
            seen.append(file.fileName());
            if (auto entry = readEntry(file.filePath()))
                m_entries.append(*entry);
        }
    }
}

QStringList DesktopThumbnailers::defaultDirs()
{
    QStringList dirs;
    for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        dirs.append(data + QStringLiteral("/thumbnailers"));
    return dirs;
}

std::optional<DesktopThumbnailers::EntryText> DesktopThumbnailers::parseEntry(const QByteArray &file,
                                                                             const QString &name)
{
    bool inGroup = false;
    QString tryExec, exec, mimeTypes;
    for (const QByteArray &bytes : file.split('\n')) {
        const QString line = QString::fromUtf8(bytes).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header switches reading off again, so an Exec key in a different
            // group is ignored.
            inGroup = line == QLatin1String("[Thumbnailer Entry]");
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // Requiring eq above 0 drops lines without "=" and lines with an empty key.
        if (!inGroup || eq <= 0 || line.startsWith(QLatin1Char('#')))
            continue;
        const QString key = line.left(eq).trimmed();
        // Only the first "=" separates key and value: "Exec=tool --size=%s" keeps "tool --size=%s"
        // whole.
        const QString value = unescapeValue(line.mid(eq + 1).trimmed());
        if (key == QLatin1String("TryExec"))
            tryExec = value;
        else if (key == QLatin1String("Exec"))
            exec = value;
        else if (key == QLatin1String("MimeType"))
            mimeTypes = value;
    }
    const auto command = splitCommand(exec);
    // An empty Exec splits into an empty list rather than none, so both cases are tested. run
    // takes the first element unchecked and relies on a command having at least one.
    if (!command || command->isEmpty())
        return std::nullopt;
    EntryText text;
    text.tryExec = tryExec;
    text.entry.name = name;
    text.entry.command = *command;
    // Skipping empty parts drops the one after a closing semicolon, as in "image/png;image/webp;".
    for (const QString &type : mimeTypes.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        text.entry.mimeTypes.append(type.trimmed());
    return text;
}

// One pass over the text: current collects the argument at hand and inArg tells whether one has
// begun. The input tool "a b"c "" gives three arguments: tool, a bc and an empty one.
std::optional<QStringList> DesktopThumbnailers::splitCommand(const QString &exec)
{
    QStringList args;
    QString current;
    bool inArg = false;
    bool quoted = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\')) {
                if (i + 1 == exec.size())
                    return std::nullopt;
                const QChar next = exec[++i];
                // Inside quotes a backslash escapes just these four characters; before anything
                // else it stays in the argument.
                if (QStringLiteral("\"`$\\").contains(next))
                    current.append(next);
                else
                    current.append(c).append(next);
            } else {
                current.append(c);
            }
            continue;
        }
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inArg)
                args.append(current);
            current.clear();
            inArg = false;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            // Set at the opening quote, so that "" counts as an argument although no character is
            // added.
            inArg = true;
        } else {
            current.append(c);
            inArg = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inArg)
        args.append(current);
    return args;
}

QStringList DesktopThumbnailers::substitute(const QStringList &command, const QString &input, const QString &output,
                                            int size)
{
    QStringList args;
    for (const QString &arg : command) {
        QString out;
        for (int i = 0; i < arg.size(); ++i) {
            if (arg[i] != QLatin1Char('%') || i + 1 == arg.size()) {
                out.append(arg[i]);
                continue;
            }
            switch (arg[++i].unicode()) {
            case 'i': out.append(input); break;
            case 'u': out.append(QUrl::fromLocalFile(input).toString(QUrl::FullyEncoded)); break;
            case 'o': out.append(output); break;
            case 's': out.append(QString::number(size)); break;
            case '%': out.append(QLatin1Char('%')); break;
            default: break; // unknown field codes are dropped
            }
        }
        // An argument made up of just an unknown code stays as an empty string, so the later
        // arguments keep their positions.
        args.append(out);
    }
    return args;
}

// The caller's order of types outranks the order of entries: for types A, B and entries listed as
// B-tool, A-tool, the A-tool runs first. Each attempt has its own time limit, so a call may last
// several times m_timeoutMs.
QImage DesktopThumbnailers::render(const QString &path, const QStringList &mimeTypes, int size) const
{
    for (const QString &type : mimeTypes) {
        for (const Entry &entry : m_entries) {
            if (!entry.mimeTypes.contains(type))
                continue;
            const QImage image = run(entry, path, size);
            if (!image.isNull())
                return image;
        }
    }
    return {};
}

QImage DesktopThumbnailers::run(const Entry &entry, const QString &path, int size) const
{
    QTemporaryDir dir; // private (0700), removed with its contents afterwards
    if (!dir.isValid())
        return {};
    const QString output = dir.filePath(QStringLiteral("thumbnail.png"));
    // The input path is made absolute because the program's working directory is the temporary
    // folder, where a relative path would lead elsewhere.
    QStringList args = substitute(entry.command, QFileInfo(path).absoluteFilePath(), output, size);
    const QString program = QStandardPaths::findExecutable(args.takeFirst());
    if (program.isEmpty())
        return {};

    if (helperIsEnding())
        return {};
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    process.setWorkingDirectory(dir.path());
    // With all three streams on the null device, a tool that reads its input sees the end at once,
    // and nothing it prints has to be collected.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    leadOwnProcessGroup(process);
    process.start();
    // Starting and running are timed separately, each with the full m_timeoutMs.
    if (!process.waitForStarted(m_timeoutMs))
        return {};
    // A tool past its time, or one running when the helper quits, is killed with what it started.
    if (!awaitChild(process, QDeadlineTimer(m_timeoutMs)))
        return {};
    // A crash or a nonzero exit code discards the result even if an image file was written.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};

    // Some tools add the extension themselves.
    QString written = output;
    // The doubled name, thumbnail.png.png, is considered only when the requested one is missing.
    if (!QFileInfo::exists(written) && QFileInfo::exists(output + QStringLiteral(".png")))
        written = output + QStringLiteral(".png");
    QImageReader reader(written);
    // The image has to be decoded before this method returns, since the destructor of dir then
    // deletes the file.
    return readBounded(reader, size);
}

} // namespace kest
