// Desktop-picture rendering and one calendar read. Both run on workers, never on the
// main thread; these figures say how long a new picture or a calendar change takes to
// reach the tablets. Goals: a 4K picture well under a second; 200 weekly rules well under
// a second; a rule that repeats every second, begun before the window, stopped by its
// step budget in about a second (the whole read's budget is four times that).
#include "platform/linux/ical_occurrences.h"
#include "server/wallpaper/render_wallpaper.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace {

QString writePicture(const QTemporaryDir &dir, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, w, h);
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(1, Qt::darkYellow);
    painter.fillRect(image.rect(), gradient);
    painter.end();
    const QString path = dir.filePath(QStringLiteral("%1x%2.jpg").arg(w).arg(h));
    image.save(path, "JPEG", 90);
    return path;
}

void BM_RenderWallpaper(benchmark::State &state)
{
    QTemporaryDir dir;
    const QUrl url = QUrl::fromLocalFile(writePicture(dir, int(state.range(0)), int(state.range(1))));
    for (auto _ : state)
        benchmark::DoNotOptimize(kest::renderWallpaperJPEG(url));
}
BENCHMARK(BM_RenderWallpaper)->Args({1000, 500})->Args({3840, 2160})->Args({6000, 4000})->Unit(benchmark::kMillisecond);

QByteArray calendar(const QByteArray &events)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//kest//bench//EN\r\n" + events + "END:VCALENDAR\r\n";
}

void BM_CalendarRead(benchmark::State &state)
{
    QByteArray events;
    for (int i = 0; i < 200; ++i) {
        events += QStringLiteral("BEGIN:VEVENT\r\nUID:e%1\r\nDTSTART;TZID=Asia/Seoul:2023%2%3T090000\r\n"
                                 "DURATION:PT1H\r\nRRULE:FREQ=WEEKLY\r\nSUMMARY:weekly %1\r\nEND:VEVENT\r\n")
                      .arg(i)
                      .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                      .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                      .toUtf8();
    }
    const QByteArray ics = calendar(events);
    const QTimeZone seoul("Asia/Seoul");
    const QDateTime from = QDate(2024, 1, 1).startOfDay(seoul), to = QDate(2024, 4, 1).startOfDay(seoul);
    for (auto _ : state) {
        kest::ExpansionBudget budget;
        benchmark::DoNotOptimize(kest::icalOccurrences(ics, from, to, seoul, budget));
    }
}
BENCHMARK(BM_CalendarRead)->Unit(benchmark::kMillisecond);

void BM_CalendarHostileRule(benchmark::State &state)
{
    const QByteArray ics = calendar("BEGIN:VEVENT\r\nUID:h\r\nDTSTART:20231201T000000Z\r\n"
                                    "RRULE:FREQ=SECONDLY\r\nSUMMARY:h\r\nEND:VEVENT\r\n");
    const QDateTime from(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC), to(QDate(2024, 4, 1), QTime(0, 0), Qt::UTC);
    for (auto _ : state) {
        kest::ExpansionBudget budget;
        benchmark::DoNotOptimize(kest::icalOccurrences(ics, from, to, QTimeZone::utc(), budget));
    }
}
BENCHMARK(BM_CalendarHostileRule)->Unit(benchmark::kMillisecond);

} // namespace
