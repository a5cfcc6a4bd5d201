#pragma once

#include "protocol/json/date.h"
#include "sources/status/small_file.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace kest {

struct GpuFigures {
    std::optional<double> utilisation; // 0...1
    std::optional<double> inUseBytes;
    std::optional<double> allocatedBytes;
};

// The graphics load and memory of the first DRM card (card0, card1, ... in numeric order;
// connectors and render nodes are passed over) whose gpu_busy_percent reads as an integer,
// with its mem_info_vram_used and mem_info_vram_total, each absent on its own when not
// reported. Drivers without these files (most but amdgpu) give nothing.
//
// The figures are read at every call, through descriptors kept open. The cards, and which of
// the files they have, are listed at the first reading and again at a reading a minute or
// more after the last listing: a card can come later (plugged in, handed back by a virtual
// machine, its driver loaded late or again under another number). A card that stays keeps
// its open files.
class GpuCards {
public:
    explicit GpuCards(QString sysRoot) : m_sysRoot(std::move(sysRoot)) {}

    // `now` is the sampler's clock, which paces the listing.
    GpuFigures read(Date now);

    static constexpr double listingInterval = 60; // seconds

private:
    struct Card {
        quint32 number = 0; // N of cardN
        std::unique_ptr<KeptFile> busy, used, total; // used and total may be missing
    };
    bool listingDue(Date now) const;
    void list(Date now);

    QString m_sysRoot;
    std::optional<Date> m_listedAt;
    std::vector<Card> m_cards;
};

} // namespace kest
