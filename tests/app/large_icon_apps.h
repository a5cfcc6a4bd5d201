#pragma once

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QString>

#include <gtest/gtest.h>

namespace kest::test {

// Installs applications whose icons are large pictures, so that the application scan a
// starting helper runs on a worker is still reading icons when it is asked to quit.
inline void installApplicationsWithLargeIcons(const QString &dataHome, int count)
{
    QImage noise(1600, 1600, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x)
            line[x] = random.generate();
    }
    const QString icon = dataHome + QStringLiteral("/large-icon.png");
    ASSERT_TRUE(noise.save(icon));
    const QString applications = dataHome + QStringLiteral("/applications");
    ASSERT_TRUE(QDir().mkpath(applications));
    for (int i = 0; i < count; ++i) {
        QFile entry(QStringLiteral("%1/large-icon-%2.desktop").arg(applications).arg(i));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Large icon %1\n"
                                   "Exec=true\nIcon=%2\n").arg(i).arg(icon).toUtf8());
    }
}

} // namespace kest::test
