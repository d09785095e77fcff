#pragma once
// The Windows .ico container: one directory and one 32-bit DIB per size.

#include <cstdint>
#include <vector>

namespace tpt {

struct IconImage {
    int size = 0;                  // edge length, 1..256
    std::vector<uint32_t> pixels;  // size * size straight-alpha ARGB, top row first
};

// False when an image has no valid size or the wrong number of pixels.
bool EncodeIconFile(const std::vector<IconImage>& images, std::vector<uint8_t>& file);

}  // namespace tpt
