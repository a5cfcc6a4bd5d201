#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

// Browser files written the way the browsers and the standard tools write them.

namespace kest::fixture {

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Sets a file's modification time, to the nanosecond.
inline void setModified(const QString &path, qint64 seconds, long nanoseconds = 0)
{
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0) << path.toStdString();
}

// Runs SQL through the sqlite3 command-line shell on a database file.
inline void runSqlite(const QString &database, const QString &sql)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(database).absolutePath()));
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), database, sql});
    ASSERT_TRUE(shell.waitForFinished(30000));
    ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
}

// Chrome's "Bookmarks" file around the given children of the bookmarks bar.
inline QByteArray chromeBookmarksFile(const QJsonValue &barChildren)
{
    const QJsonObject bar{{"id", "1"}, {"name", "Bookmarks bar"}, {"type", "folder"}, {"children", barChildren}};
    const QJsonObject other{{"id", "2"},
                            {"name", "Other bookmarks"},
                            {"type", "folder"},
                            {"children", QJsonArray{QJsonObject{
                                             {"id", "90"}, {"name", "elsewhere"}, {"type", "url"},
                                             {"url", "https://other-root.example/"}}}}};
    const QJsonObject file{{"checksum", "0"}, {"version", 1}, {"roots", QJsonObject{{"bookmark_bar", bar}, {"other", other}}}};
    return QJsonDocument(file).toJson();
}

inline QJsonObject chromeLink(const char *id, const char *name, const char *url)
{
    return {{"id", id}, {"name", name}, {"type", "url"}, {"url", url}};
}

inline QJsonObject chromeFolder(const char *id, const char *name, const QJsonArray &children)
{
    return {{"id", id}, {"name", name}, {"type", "folder"}, {"children", children}};
}

// Writes `object` as a property list in the given format ("binary" or "xml") with Python's plistlib.
inline void writePlist(const QString &path, const QJsonObject &object, const char *format)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral(KEST_TEST_DATA "/write_plist.py"), QString::fromLatin1(format), path});
    ASSERT_TRUE(python.waitForStarted(30000));
    python.write(QJsonDocument(object).toJson());
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
}

} // namespace kest::fixture
