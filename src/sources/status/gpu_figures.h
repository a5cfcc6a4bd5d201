#pragma once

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
// The cards and which of the files they have are listed once, at the first reading: a driver
// makes its files when it takes the card. The figures are read at every call, through
// descriptors kept open.
class GpuCards {
public:
    explicit GpuCards(QString sysRoot) : m_sysRoot(std::move(sysRoot)) {}

    GpuFigures read();

private:
    struct Card {
        std::unique_ptr<KeptFile> busy, used, total; // used and total may be missing
    };
    void list();

    QString m_sysRoot;
    bool m_listed = false;
    std::vector<Card> m_cards;
};

} // namespace kest
