#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kest {

// The freedesktop thumbnailers (*.thumbnailer files): each names the MIME types it renders
// and a command line with %i (input path), %u (input URI), %o (output PNG), %s (size).
// Commands run as an argument vector, never through a shell, with a time limit (or until the
// helper is ending), writing into a private temporary folder. Read at construction; `render`
// is thread-safe.
class DesktopThumbnailers {
public:
    struct Entry {
        QString name;          // the .thumbnailer file's name
        QStringList command;   // the split Exec line, field codes still in place
        QStringList mimeTypes;
    };

    DesktopThumbnailers(const QStringList &dirs, int timeoutMs);

    // $XDG_DATA_HOME/thumbnailers, then each $XDG_DATA_DIRS/thumbnailers.
    static QStringList defaultDirs();

    // A .thumbnailer file's [Thumbnailer Entry] group: the entry, and the program that must
    // be installed for it (TryExec, empty when none). None without a usable Exec line.
    struct EntryText {
        Entry entry;
        QString tryExec;
    };
    static std::optional<EntryText> parseEntry(const QByteArray &file, const QString &name);

    // Splits an Exec value by the desktop-entry quoting rules; none when it is malformed.
    static std::optional<QStringList> splitCommand(const QString &exec);
    // The command with each field code replaced inside its own argument.
    static QStringList substitute(const QStringList &command, const QString &input, const QString &output,
                                  int size);

    const QList<Entry> &entries() const { return m_entries; }
    // Adds an entry after those read from the folders; only before the object is shared.
    void append(const Entry &entry) { m_entries.append(entry); }

    // A rendering no larger than `size` pixels on its longer side by the first thumbnailer
    // for one of `mimeTypes`; a null image when none renders it in time.
    QImage render(const QString &path, const QStringList &mimeTypes, int size) const;

private:
    QImage run(const Entry &entry, const QString &path, int size) const;

    QList<Entry> m_entries;
    int m_timeoutMs;
};

} // namespace kest
