// The figure filler over any polygons in any box of a 64 x 64 surface: its work is
// bounded by the box (rows times columns for each edge, whatever the vertices), it
// writes nothing outside the box, and each pixel is the one a fill of the whole
// surface gives.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/fuzz/FuzzInput.h"
#include "tool/ink/CoverageFiller.h"

namespace {

using tpt::fuzz::Expect;

constexpr int kSize = 64;
constexpr uint32_t kGround = 0x5A3C1E0Fu;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tpt::fuzz::FuzzInput in(data, size);
    tpt::PixelBox box;
    box.left = in.U8() % kSize;
    box.top = in.U8() % kSize;
    box.right = box.left + in.U8() % (kSize - box.left + 1);
    box.bottom = box.top + in.U8() % (kSize - box.top + 1);
    const uint32_t color = in.U32();
    std::vector<std::vector<tpt::InkPoint>> polygons(in.U8() % 4 + 1);
    size_t edges = 0;
    for (auto& polygon : polygons) {
        polygon.resize(in.U8() % 16);
        for (tpt::InkPoint& p : polygon)
            p = in.Point();
        edges += polygon.size();
    }

    static tpt::CoverageFiller whole, part;  // kept, as the canvas keeps its own
    whole.Begin({0, 0, kSize, kSize});
    part.Begin(box);
    for (const auto& polygon : polygons) {
        whole.AddPolygon(polygon);
        part.AddPolygon(polygon);
    }
    const size_t rows = static_cast<size_t>(box.bottom - box.top);
    const size_t columns = static_cast<size_t>(box.right - box.left);
    // Each row of an edge: at most a piece for the columns left of the box and one in
    // each column of it (and the one past it).
    Expect(part.Steps() <= edges * rows * (columns + 3));
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            const int coverage = part.CoverageAt(x, y);
            Expect(coverage >= 0 && coverage <= 255);
            Expect(coverage == whole.CoverageAt(x, y));
        }
    }
    std::vector<uint32_t> surface(kSize * kSize, kGround);
    part.Composite(surface.data(), kSize, color);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const bool inside = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
            if (!inside)
                Expect(surface[static_cast<size_t>(y) * kSize + x] == kGround);
        }
    }
    std::vector<uint32_t> all(kSize * kSize, kGround);
    whole.Composite(all.data(), kSize, color);
    return 0;
}
