#pragma once

#include <QString>

#include <optional>

namespace kest {

struct GpuFigures {
    std::optional<double> utilisation; // 0...1
    std::optional<double> inUseBytes;
    std::optional<double> allocatedBytes;
};

// The first DRM card (card0, card1, ... in numeric order; connectors and render nodes are
// passed over) whose gpu_busy_percent reads as an integer gives the load, and its
// mem_info_vram_used and mem_info_vram_total the memory figures, each absent on its own
// when not reported. Drivers without these files (most but amdgpu) give nothing.
GpuFigures readGpuFigures(const QString &sysRoot);

} // namespace kest
