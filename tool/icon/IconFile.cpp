#include "tool/icon/IconFile.h"

#include <cstddef>

namespace tpt {

namespace {

constexpr size_t kDirectorySize = 6;
constexpr size_t kEntrySize = 16;
constexpr size_t kInfoHeaderSize = 40;

void Put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// Rows of the transparency mask are padded to whole 32-bit words.
size_t MaskStride(int size) {
    return ((static_cast<size_t>(size) + 31) / 32) * 4;
}

size_t ImageBytes(int size) {
    const size_t n = static_cast<size_t>(size);
    return kInfoHeaderSize + n * n * 4 + MaskStride(size) * n;
}

void PutImage(std::vector<uint8_t>& out, const IconImage& image) {
    const int n = image.size;
    Put32(out, kInfoHeaderSize);
    Put32(out, static_cast<uint32_t>(n));
    Put32(out, static_cast<uint32_t>(n * 2));  // colour rows and mask rows together
    Put16(out, 1);                             // planes
    Put16(out, 32);                            // bits per pixel
    Put32(out, 0);                             // BI_RGB
    Put32(out, static_cast<uint32_t>(ImageBytes(n) - kInfoHeaderSize));
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    // DIB rows run bottom-up; each pixel is B, G, R, A in memory.
    for (int y = n - 1; y >= 0; --y) {
        for (int x = 0; x < n; ++x)
            Put32(out, image.pixels[static_cast<size_t>(y) * n + x]);
    }
    // The AND mask marks fully transparent pixels for programs that ignore alpha.
    const size_t stride = MaskStride(n);
    for (int y = n - 1; y >= 0; --y) {
        std::vector<uint8_t> row(stride, 0);
        for (int x = 0; x < n; ++x) {
            if ((image.pixels[static_cast<size_t>(y) * n + x] >> 24) == 0) {
                row[static_cast<size_t>(x) / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
}

}  // namespace

bool EncodeIconFile(const std::vector<IconImage>& images, std::vector<uint8_t>& file) {
    if (images.empty() || images.size() > 0xFFFF)
        return false;
    for (const IconImage& image : images) {
        if (image.size < 1 || image.size > 256)
            return false;
        if (image.pixels.size() != static_cast<size_t>(image.size) * image.size)
            return false;
    }
    std::vector<uint8_t> out;
    Put16(out, 0);  // reserved
    Put16(out, 1);  // icon
    Put16(out, static_cast<uint32_t>(images.size()));
    size_t offset = kDirectorySize + kEntrySize * images.size();
    for (const IconImage& image : images) {
        const uint8_t edge = image.size == 256 ? 0 : static_cast<uint8_t>(image.size);
        out.push_back(edge);  // width; 0 stands for 256
        out.push_back(edge);  // height
        out.push_back(0);     // no palette
        out.push_back(0);
        Put16(out, 1);   // planes
        Put16(out, 32);  // bits per pixel
        Put32(out, static_cast<uint32_t>(ImageBytes(image.size)));
        Put32(out, static_cast<uint32_t>(offset));
        offset += ImageBytes(image.size);
    }
    for (const IconImage& image : images)
        PutImage(out, image);
    file = std::move(out);
    return true;
}

}  // namespace tpt
