#pragma once

#include "extras_rig.h"

#include "platform/linux/qt_clipboard.h"
#include "support/wait.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <gtest/gtest.h>

namespace kest::test {

// Runs a tool while the event loop turns, so that the helper can serve the clipboard to it.
// The limit is one only a fault reaches: drawing a large picture takes seconds of CPU, which
// a loaded machine stretches many times over.
inline QByteArray runServing(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        ADD_FAILURE() << program.toStdString() << " did not start";
        return {};
    }
    process.write(input);
    process.closeWriteChannel();
    if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, std::chrono::seconds(60)))
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(u' ').toStdString()
                      << " did not end within 60 s";
    return process.readAllStandardOutput();
}

// An extras source watching the desktop's clipboard through Qt, on the display the test
// program runs on, with "clipboard" wanted and its timers stopped.
struct DisplayRig : ExtrasRig {
    DisplayRig()
    {
        ExtrasPlatform p = fakes.platform();
        p.clipboard = std::make_shared<QtClipboard>();
        source = std::make_unique<ExtrasSource>(p);
        source->send = [this](const Message &m) { sent.append(m); };
        source->active = [this] { return linked; };
        source->wanted = {QStringLiteral("clipboard")};
        for (QTimer *timer : source->timers())
            timer->stop();
    }
    // Polls for a while, as the 1 s timer would.
    void pollFor(std::chrono::milliseconds duration)
    {
        QDeadlineTimer deadline(duration);
        while (!deadline.hasExpired()) {
            source->clipboardTick();
            spin(std::chrono::milliseconds(100));
        }
    }
    // Polls until something was sent or the time is up.
    void pollUntilSent(std::chrono::milliseconds timeout)
    {
        QDeadlineTimer deadline(timeout);
        while (sent.isEmpty() && !deadline.hasExpired())
            pollFor(std::chrono::milliseconds(100));
    }
};

} // namespace kest::test
