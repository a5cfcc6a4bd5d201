#include "sources/status/gpu_figures.h"

#include "sources/status/small_file.h"

#include <QList>

#include <algorithm>
#include <cstring>
#include <dirent.h>

namespace kest {

namespace {

// N of an entry named "cardN", nothing for any other name.
std::optional<quint32> cardNumber(const char *name)
{
    if (std::strncmp(name, "card", 4) != 0 || name[4] == '\0')
        return std::nullopt;
    quint64 n = 0;
    for (const char *p = name + 4; *p; ++p) {
        if (*p < '0' || *p > '9')
            return std::nullopt;
        n = n * 10 + quint64(*p - '0');
        if (n > 0xffffffffu)
            return std::nullopt;
    }
    return quint32(n);
}

QList<quint32> cardNumbers(const QString &drmFolder)
{
    QList<quint32> cards;
    DIR *dir = ::opendir(drmFolder.toLocal8Bit().constData());
    if (!dir)
        return cards;
    while (const dirent *e = ::readdir(dir))
        if (const auto n = cardNumber(e->d_name))
            cards.append(*n);
    ::closedir(dir);
    std::sort(cards.begin(), cards.end());
    return cards;
}

} // namespace

GpuFigures readGpuFigures(const QString &sysRoot)
{
    const QString drm = sysRoot + QStringLiteral("/class/drm");
    for (quint32 n : cardNumbers(drm)) {
        const QString device = drm + QStringLiteral("/card%1/device/").arg(n);
        const auto busy = readInteger(device + QStringLiteral("gpu_busy_percent"));
        if (!busy)
            continue;
        GpuFigures g;
        g.utilisation = double(*busy) / 100.0;
        if (const auto used = readInteger(device + QStringLiteral("mem_info_vram_used")))
            g.inUseBytes = double(*used);
        if (const auto total = readInteger(device + QStringLiteral("mem_info_vram_total")))
            g.allocatedBytes = double(*total);
        return g;
    }
    return {};
}

} // namespace kest
