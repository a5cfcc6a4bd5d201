/*
 * Helpers shared by the platform tests for running a tool and writing a file, both reporting
 * trouble as test failures.
 */
#pragma once

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace kest::test {

// The standard output of a tool that must succeed.
inline QByteArray toolOutput(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // A program that cannot start fails here too.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << qPrintable(program) << " failed: " << p.readAllStandardError().constData();
        return {};
    }
    return p.readAllStandardOutput();
}

inline void writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    // Leaves only this function; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
    f.write(text);
}

} // namespace kest::test
