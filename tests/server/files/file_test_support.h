/*
 * Shared support for the file tests: fake services bundled as FileServices, helpers that run tools
 * and read or write files, and a builder for sidebar roots. Tests set up the fakes through their
 * handles and pass services(), which refers to the same objects, so requests recorded during a
 * call can be read back afterwards.
 */
#pragma once

#include "fakes/fake_file_platform.h"
#include "protocol/model/file_records.h"
#include "server/files/file_services.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace kest::test {

// Every file service faked, with handles to set them up.
struct FakeFileServices {
    std::shared_ptr<FakeMountedVolumes> volumes = std::make_shared<FakeMountedVolumes>();
    std::shared_ptr<FakeUserFolders> folders = std::make_shared<FakeUserFolders>();
    std::shared_ptr<FakeFileTags> tags = std::make_shared<FakeFileTags>();
    std::shared_ptr<FakeFileIcons> icons = std::make_shared<FakeFileIcons>();
    std::shared_ptr<FakeFileTypes> types = std::make_shared<FakeFileTypes>();
    std::shared_ptr<FakeImageDecoder> images = std::make_shared<FakeImageDecoder>();
    std::shared_ptr<FakeThumbnailGenerator> thumbnails = std::make_shared<FakeThumbnailGenerator>();

    // The fixed default locale keeps results independent of the machine's settings.
    FileServices services(const QLocale &locale = QLocale(QLocale::English, QLocale::UnitedStates)) const
    {
        return {volumes, folders, tags, icons, types, images, thumbnails, locale};
    }
};

// Runs a tool to completion; its standard output, or a test failure.
inline QByteArray run(const QString &program, const QStringList &args, const QString &workDir = {})
{
    QProcess p;
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, args);
    // Covers a tool that cannot start, runs over two minutes, crashes or exits with an error. The
    // failure is not fatal: the caller continues with empty output.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << qPrintable(program) << " " << qPrintable(args.join(' ')) << " failed: "
                      << p.readAllStandardError().constData();
        return {};
    }
    return p.readAllStandardOutput();
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A fatal assertion only leaves this function, so the calling test carries on without the
    // file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
    f.write(bytes);
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    // An unreadable file and an empty one both give empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline DesktopItem root(const QString &path)
{
    DesktopItem item;
    item.path = path;
    item.name = path;
    item.kind = QStringLiteral("volume");
    return item;
}

} // namespace kest::test
