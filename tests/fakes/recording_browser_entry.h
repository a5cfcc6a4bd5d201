#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace kest {

// An applications folder holding a Chrome desktop entry whose program records how it was
// run: each run leaves one file with the argument count and every argument ended by a
// zero byte. Stands in for the browser wherever a real launch is tested.
struct RecordingBrowserEntry {
    QTemporaryDir root;
    QString apps = root.filePath("applications");
    QString runs = root.filePath("runs");

    RecordingBrowserEntry()
    {
        QDir().mkpath(apps);
        QDir().mkpath(runs);
        writeFile(recorder(), "#!/bin/sh\n"
                            "out=\"" + runs.toUtf8() + "/$$\"\n"
                            "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > \"$out.part\"\n"
                            "mv \"$out.part\" \"$out\"\n");
        QFile::setPermissions(recorder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeEntry("[Desktop Entry]\nType=Application\nName=Google Chrome\nExec=" + recorder().toUtf8() + " %U\n");
    }

    QString recorder() const { return root.filePath("record.sh"); }

    void writeEntry(const QByteArray &text) { writeFile(apps + "/google-chrome.desktop", text); }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // The argument lists of the finished runs, after waiting up to 10 s for `count` of them.
    QList<QList<QByteArray>> recorded(int count) const
    {
        QDeadlineTimer deadline(10000);
        QStringList done;
        for (;;) {
            done = QDir(runs).entryList(QDir::Files);
            done.removeIf([](const QString &n) { return n.endsWith(".part"); });
            if (done.size() >= count || deadline.hasExpired())
                break;
            QThread::msleep(20);
        }
        QList<QList<QByteArray>> out;
        for (const QString &name : done) {
            QFile f(runs + '/' + name);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const int argc = f.readLine().trimmed().toInt();
            QList<QByteArray> args = f.readAll().split('\0');
            args.removeLast(); // the empty piece after the last terminator
            EXPECT_EQ(argc, args.size());
            out.append(args);
        }
        return out;
    }
};

} // namespace kest
