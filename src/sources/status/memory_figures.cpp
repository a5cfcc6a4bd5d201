/*
 * Reads the meminfo text in one pass, keeps the figures it knows by name, and adds them up into
 * the kinds of memory to show. The enum, the name table and the array of values share one index,
 * which ties a line's name to its place in the sums.
 */
#include "sources/status/memory_figures.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

namespace kest {

namespace {

// The order must match keyNames. KeyCount stays last, as it sizes both arrays.
enum Key { AnonPages, Unevictable, KernelStack, PageTables, SUnreclaim, Zswap, Buffers, Cached, Shmem, MemFree, KeyCount };

constexpr std::array<std::string_view, KeyCount> keyNames = {
    "AnonPages", "Unevictable", "KernelStack", "PageTables", "SUnreclaim",
    "Zswap",     "Buffers",     "Cached",      "Shmem",      "MemFree",
};

} // namespace

MemoryFigures memoryFromMeminfo(const QByteArray &meminfo, double physicalBytes)
{
    // A plain scan: this runs at every sample, and meminfo has some fifty lines.
    std::array<double, KeyCount> kib{};
    const std::string_view text(meminfo.constData(), size_t(meminfo.size()));
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        // After a last line without a line feed this lies past the end, which stops the loop.
        pos = end + 1;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        // Whole names are compared, so SwapCached is not taken for Cached.
        const auto key = std::find(keyNames.begin(), keyNames.end(), line.substr(0, colon));
        if (key == keyNames.end())
            continue;
        std::string_view value = line.substr(colon + 1);
        // meminfo pads its values with spaces, and from_chars() does not skip them.
        while (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        quint64 v = 0;
        // Parsing stops at the unit: "2048 kB" gives 2048. A value that does not parse leaves its
        // slot unchanged.
        const auto [rest, error] = std::from_chars(value.data(), value.data() + value.size(), v);
        if (error == std::errc() && rest != value.data())
            kib[size_t(key - keyNames.begin())] = double(v);
    }
    // Values are in KiB whatever the unit text says ("kB").
    auto bytes = [&](Key k) { return kib[k] * 1024.0; };
    MemoryFigures m;
    m.application = bytes(AnonPages);
    m.wired = bytes(Unevictable) + bytes(KernelStack) + bytes(PageTables) + bytes(SUnreclaim);
    m.compressed = bytes(Zswap);
    // The kernel counts Shmem within Cached. Buffers 100, Cached 900 and Shmem 200 give 800 KiB.
    m.cached = bytes(Buffers) + bytes(Cached) - bytes(Shmem);
    m.free = bytes(MemFree);
    m.used = m.application + m.wired + m.compressed;
    m.total = physicalBytes;
    return m;
}

} // namespace kest
