#pragma once

#include <cstdint>
#include <vector>

#include "platform/scene/Color.h"

namespace platform {

// The pixels of one drawn frame, rows from the top, four bytes a pixel (red, green, blue, alpha).
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    bool empty() const { return width <= 0 || height <= 0; }
    // A pixel outside the frame reads as transparent black.
    Color4B at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
        const std::size_t i =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
};

}  // namespace platform
