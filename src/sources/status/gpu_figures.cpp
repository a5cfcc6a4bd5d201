/*
 * Finds the graphics cards in sysfs and reads their figures from files kept open between calls. A
 * reading first renews the card list when that is due, then answers from the first card whose load
 * can be parsed. Renewing builds a new list and moves the open files of the cards that stayed out
 * of the old one.
 */
#include "sources/status/gpu_figures.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

namespace kest {

namespace {

// N of an entry named "cardN", nothing for any other name.
std::optional<quint32> cardNumber(const char *name)
{
    // A bare "card" is refused here; a connector such as card0-DP-1 fails at its dash in the loop
    // below.
    if (std::strncmp(name, "card", 4) != 0 || name[4] == '\0')
        return std::nullopt;
    quint64 n = 0;
    for (const char *p = name + 4; *p; ++p) {
        if (*p < '0' || *p > '9')
            return std::nullopt;
        n = n * 10 + quint64(*p - '0');
        // Tested after each digit, so n is below 2^32 before the next multiplication and cannot
        // overflow 64 bits.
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
    // readdir() promises no order. Sorting numbers rather than names puts card2 before card10.
    std::sort(cards.begin(), cards.end());
    return cards;
}

// The file kept open for reading again (the one already open, when there is one), or none
// when the card does not have it.
std::unique_ptr<KeptFile> keptIfPresent(const QString &path, std::unique_ptr<KeptFile> open)
{
    // Asked even when the file is already open: if its path has gone, the kept object is destroyed
    // on return.
    if (::access(path.toLocal8Bit().constData(), F_OK) != 0)
        return nullptr;
    return open ? std::move(open) : std::make_unique<KeptFile>(path);
}

std::optional<double> figure(const std::unique_ptr<KeptFile> &file)
{
    if (!file)
        return std::nullopt;
    const auto value = integerFrom(file->read());
    return value ? std::optional<double>(double(*value)) : std::nullopt;
}

} // namespace

bool GpuCards::listingDue(Date now) const
{
    if (!m_listedAt)
        return true;
    const double since = now.seconds - m_listedAt->seconds;
    return since >= listingInterval || since < 0; // a clock set back lists again at once
}

void GpuCards::list(Date now)
{
    m_listedAt = now;
    // Cards that are not found again are destroyed with this old list when the function ends, and
    // their files with them.
    std::vector<Card> before = std::move(m_cards);
    m_cards.clear();
    const QString drm = m_sysRoot + QStringLiteral("/class/drm");
    for (quint32 n : cardNumbers(drm)) {
        Card card;
        card.number = n;
        const auto kept = std::find_if(before.begin(), before.end(), [n](const Card &c) { return c.number == n; });
        if (kept != before.end())
            card = std::move(*kept);
        const QString device = drm + QStringLiteral("/card%1/device/").arg(n);
        card.busy = keptIfPresent(device + QStringLiteral("gpu_busy_percent"), std::move(card.busy));
        // Keeps the rule that a listed card has a busy file, which read() relies on when it uses
        // the pointer without a check.
        if (!card.busy)
            continue; // a card without a load figure never counts
        card.used = keptIfPresent(device + QStringLiteral("mem_info_vram_used"), std::move(card.used));
        card.total = keptIfPresent(device + QStringLiteral("mem_info_vram_total"), std::move(card.total));
        m_cards.push_back(std::move(card));
    }
}

GpuFigures GpuCards::read(Date now)
{
    if (listingDue(now))
        list(now);
    for (const Card &card : m_cards) {
        const auto busy = integerFrom(card.busy->read());
        // A load that cannot be read now passes the turn to the next card; this one stays listed
        // and is tried again at the next call.
        if (!busy)
            continue;
        GpuFigures g;
        // The file gives a percentage: 37 becomes 0.37.
        g.utilisation = double(*busy) / 100.0;
        g.inUseBytes = figure(card.used);
        g.allocatedBytes = figure(card.total);
        return g;
    }
    return {};
}

} // namespace kest
