#include "sources/extras/process_list.h"

#include "sources/extras/number_text.h"

#include <cmath>
#include <optional>

namespace kest {

namespace {

// Up to three space-separated fields, then the rest of the line after the space that ended
// the third; an empty rest does not count as a field.
QList<QStringView> splitFields(QStringView line)
{
    QList<QStringView> fields;
    qsizetype at = 0;
    while (fields.size() < 3) {
        while (at < line.size() && line[at] == u' ')
            ++at;
        if (at == line.size())
            return fields;
        const qsizetype start = at;
        while (at < line.size() && line[at] != u' ')
            ++at;
        fields.append(line.mid(start, at - start));
        if (at == line.size())
            return fields;
    }
    // `at` is on the space that ended the third field; the name starts after it.
    if (at + 1 < line.size())
        fields.append(line.mid(at + 1));
    return fields;
}

double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0;
}

} // namespace

QList<ProcInfo> parseProcesses(const QString &output)
{
    QList<ProcInfo> processes;
    for (QStringView line : QStringView(output).split(u'\n', Qt::SkipEmptyParts)) {
        const QList<QStringView> fields = splitFields(line);
        if (fields.size() != 4)
            continue;
        const std::optional<qint32> pid = parseInt32(fields[0]);
        const std::optional<double> cpu = parseDecimal(fields[1]);
        const std::optional<double> residentKiB = parseDecimal(fields[2]);
        if (!pid || !cpu || !residentKiB)
            continue;
        ProcInfo process;
        process.pid = *pid;
        process.name = fields[3].toString();
        process.cpu = finiteOrZero(*cpu);
        process.memMB = finiteOrZero(*residentKiB / 1024);
        processes.append(process);
    }
    return processes;
}

} // namespace kest
