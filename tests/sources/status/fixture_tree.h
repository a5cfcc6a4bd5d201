/*
 * Locates fixture trees in the test data folder and makes temporary copies that tests can change.
 * The constructor fills the copy; write and remove then take paths relative to its root.
 */
#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

namespace kest::test {

inline QString fixture(const char *name)
{
    return QStringLiteral(KEST_TEST_DATA "/") + QLatin1String(name);
}

// A private, writable copy of a fixture tree (links kept as links), for tests that change
// files between samples.
class FixtureCopy {
public:
    explicit FixtureCopy(const char *name)
    {
        const QString from = fixture(name);
        // System is needed to list links whose target is missing. Linked folders are not entered.
        QDirIterator it(from, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            const QString target = path() + info.filePath().mid(from.size());
            // Must come before isDir, which follows links and would turn a link to a folder into a
            // real folder.
            if (info.isSymLink()) {
                char link[4096] = {};
                // readlink adds no terminator; the zeroed buffer and the byte held back supply it.
                const ssize_t n = ::readlink(QFile::encodeName(info.filePath()).constData(), link, sizeof link - 1);
                if (n > 0)
                    ::symlink(link, QFile::encodeName(target).constData());
            } else if (info.isDir())
                QDir().mkpath(target);
            else
                QFile::copy(info.filePath(), target);
        }
    }
    QString path() const { return m_dir.path(); }
    void write(const QString &relative, const QByteArray &content) const
    {
        const QString p = path() + u'/' + relative;
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(content);
    }
    void remove(const QString &relative) const { QFile::remove(path() + u'/' + relative); }

private:
    // Deletes the copy with this object, so paths into it must not outlive it.
    QTemporaryDir m_dir;
};

} // namespace kest::test
