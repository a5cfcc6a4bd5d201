#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kest {

// Reads a small kernel or configuration file whole with plain system calls (procfs and
// sysfs files report no size, and this runs every 2 s on the main thread). Gives nothing
// when the file cannot be opened or read, or grows beyond maxBytes.
std::optional<QByteArray> readSmallFile(const QString &path, qsizetype maxBytes = 1 << 20);

// The file's text without surrounding whitespace; nothing when unreadable or empty.
std::optional<QString> readTrimmedText(const QString &path);

// The file's text as a whole decimal number (surrounding whitespace allowed).
std::optional<qint64> readInteger(const QString &path);
std::optional<qint64> integerFrom(const std::optional<QByteArray> &text);

} // namespace kest

namespace kest {

// A small kernel file read again and again through one descriptor kept open (procfs
// regenerates the text at every read from the start), which halves the cost of a sample.
// Meant for files that give their whole text in one read when room allows (procfs files
// made at once, sysctl files, plain files). Opened on first use and again after a failure;
// closed with the object.
class KeptFile {
public:
    explicit KeptFile(QString path) : m_path(std::move(path)) {}
    ~KeptFile();
    KeptFile(const KeptFile &) = delete;
    KeptFile &operator=(const KeptFile &) = delete;

    // The whole text, or nothing when the file cannot be read.
    std::optional<QByteArray> read();
    // At least the first line (all of the text when it has no line feed); for files whose
    // later lines are long and not needed.
    std::optional<QByteArray> readFirstLine();

private:
    std::optional<QByteArray> readFromStart(bool firstLineOnly);
    void close();

    QString m_path;
    int m_fd = -1;
};

} // namespace kest
