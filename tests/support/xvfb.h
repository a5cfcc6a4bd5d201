#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>

namespace kest::test {

// A private X server for one test; it picks a free display number itself. It never resets:
// by default an X server resets when its last client leaves and refuses connections for that
// moment, so a test's second client (after a tool that moved the pointer) would be turned away.
class Xvfb
{
public:
    Xvfb()
    {
        process_.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0", "320x240x24"});
        QElapsedTimer clock;
        clock.start();
        while (!process_.canReadLine() && clock.elapsed() < 30000 && process_.state() != QProcess::NotRunning)
            process_.waitForReadyRead(200);
        const QByteArray number = process_.readLine().trimmed();
        if (!number.isEmpty())
            display_ = ":" + QString::fromLatin1(number);
    }
    ~Xvfb()
    {
        process_.terminate();
        process_.waitForFinished(5000);
    }
    QString display() const { return display_; }

private:
    QProcess process_;
    QString display_;
};

} // namespace kest::test
