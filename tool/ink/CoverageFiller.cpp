#include "tool/ink/CoverageFiller.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tpt {

namespace {

constexpr int64_t kOne = 256;  // fixed point: a pixel
// A cell gets dy * (2 * kOne - fa - fb) and its right neighbour dy * (fa + fb) for a piece
// of an edge dy high whose ends lie fa and fb into the cell: a row of a whole pixel's
// height adds up to this over the cells.
constexpr int64_t kFull = kOne * 2 * kOne;

int64_t FloorDiv(int64_t a, int64_t b) noexcept {  // b > 0
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The farthest a vertex may lie from the origin, in pixels: far beyond any screen,
// near enough that the fixed-point numbers and what is multiplied of them stay well
// inside 64 bits and exact in a double.
constexpr float kFarthest = 1 << 30;

bool Usable(const InkPoint& p) noexcept {
    return std::fabs(p.x) <= kFarthest && std::fabs(p.y) <= kFarthest;  // false for NaN
}

int64_t Round(double v) noexcept {
    return static_cast<int64_t>(v + (v >= 0 ? 0.5 : -0.5));
}

int64_t ToFixed(float v) noexcept {
    return Round(static_cast<double>(v) * kOne);
}

uint32_t Div255(uint32_t v) noexcept {
    return (v + 128 + ((v + 128) >> 8)) >> 8;
}

}  // namespace

void CoverageFiller::Begin(const PixelBox& box) {
    // Every cell is zero between fills; one begun and never composited is cleared here.
    for (size_t row = 0; row < firstCell_.size(); ++row) {
        if (firstCell_[row] < endCell_[row]) {
            std::fill(cells_.begin() + static_cast<std::ptrdiff_t>(row) * width_ + firstCell_[row],
                      cells_.begin() + static_cast<std::ptrdiff_t>(row) * width_ + endCell_[row],
                      0);
        }
    }
    box_ = box;
    steps_ = 0;
    width_ = std::max(0, box.right - box.left);
    const int height = std::max(0, box.bottom - box.top);
    const size_t count = static_cast<size_t>(width_) * static_cast<size_t>(height);
    if (cells_.size() < count)
        cells_.resize(count, 0);
    firstCell_.assign(static_cast<size_t>(height), width_);
    endCell_.assign(static_cast<size_t>(height), 0);
}

void CoverageFiller::AddPolygon(std::span<const InkPoint> polygon) {
    if (polygon.size() < 3 || width_ == 0 || firstCell_.empty())
        return;
    // A point no pointer gives (a damaged file, a driver's garbage) leaves the whole
    // polygon out: it would have no fixed-point value.
    if (!std::all_of(polygon.begin(), polygon.end(), Usable))
        return;
    int64_t px = ToFixed(polygon.back().x), py = ToFixed(polygon.back().y);
    for (const InkPoint& p : polygon) {
        const int64_t x = ToFixed(p.x), y = ToFixed(p.y);
        AddEdge(px, py, x, y);
        px = x;
        py = y;
    }
}

void CoverageFiller::AddEdge(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    if (y0 == y1)
        return;
    const int64_t low = std::min(y0, y1), high = std::max(y0, y1);
    const int64_t firstRow = std::max<int64_t>(FloorDiv(low, kOne), box_.top);
    const int64_t endRow = std::min<int64_t>(FloorDiv(high - 1, kOne) + 1, box_.bottom);
    if (firstRow >= endRow)
        return;
    // Where the edge crosses a row or a column boundary comes from the edge alone, so
    // that the same edge gives the same numbers in any box.
    const Edge edge{x0, y0,
                    x1 != x0 ? static_cast<double>(y1 - y0) / static_cast<double>(x1 - x0) : 0};
    const double dxdy = static_cast<double>(x1 - x0) / static_cast<double>(y1 - y0);
    auto xAt = [&](int64_t y) {
        if (y == y0 || x0 == x1)
            return x0;
        if (y == y1)
            return x1;
        return x0 + Round(static_cast<double>(y - y0) * dxdy);
    };
    for (int64_t row = firstRow; row < endRow; ++row) {
        const int64_t top = std::max(low, row * kOne), bottom = std::min(high, (row + 1) * kOne);
        if (top >= bottom)
            continue;
        // In the edge's own direction, so that the sign says which way it winds.
        const int64_t ys = y0 < y1 ? top : bottom, ye = y0 < y1 ? bottom : top;
        AddRowPiece(static_cast<int>(row), edge, xAt(ys), ys, xAt(ye), ye);
    }
}

void CoverageFiller::AddRowPiece(int row, const Edge& edge, int64_t x0, int64_t y0, int64_t x1,
                                 int64_t y1) {
    const int64_t left = std::min(x0, x1), right = std::max(x0, x1);
    const int64_t column = FloorDiv(left, kOne);
    if (right <= (column + 1) * kOne) {  // within one column: the usual case
        AddInColumn(row, column, x0 - column * kOne, x1 - column * kOne, y1 - y0);
        return;
    }
    // Where the edge crosses a column boundary comes from the edge alone.
    const int64_t low = std::min(y0, y1), high = std::max(y0, y1);
    auto yAt = [&](int64_t boundary) {
        return std::clamp(edge.y0 + Round(static_cast<double>(boundary - edge.x0) * edge.dydx), low,
                          high);
    };
    // Only the box's columns are walked, however long the piece: every part left of the
    // box adds to the box's first cell alone (all it adds to its own column and the next
    // lands there), 2 * kOne for each step down; a part right of the box adds nothing.
    const int64_t boxLeft = int64_t{box_.left} * kOne, boxRight = int64_t{box_.right} * kOne;
    const int64_t xs = std::clamp(x0, boxLeft, boxRight), xe = std::clamp(x1, boxLeft, boxRight);
    const int64_t ys = xs == x0 ? y0 : yAt(xs), ye = xe == x1 ? y1 : yAt(xe);
    const int64_t outsideLeft = (x0 < boxLeft ? ys - y0 : 0) + (x1 < boxLeft ? y1 - ye : 0);
    if (outsideLeft != 0) {
        ++steps_;
        AddToCell(row, box_.left, static_cast<int32_t>(outsideLeft * 2 * kOne));
    }
    if (xs == xe)
        return;
    // Cut at every column boundary between xs and xe; each part lies in one column.
    const int64_t step = xe > xs ? kOne : -kOne;
    int64_t xa = xs, ya = ys;
    int64_t boundary = xe > xs ? (FloorDiv(xs, kOne) + 1) * kOne : FloorDiv(xs - 1, kOne) * kOne;
    while (true) {
        const bool last = xe > xs ? boundary >= xe : boundary <= xe;
        const int64_t xb = last ? xe : boundary;
        const int64_t yb = last ? ye : yAt(boundary);
        const int64_t c = FloorDiv(std::min(xa, xb), kOne);
        AddInColumn(row, c, xa - c * kOne, xb - c * kOne, yb - ya);
        if (last)
            return;
        xa = xb;
        ya = yb;
        boundary += step;
    }
}

void CoverageFiller::AddInColumn(int row, int64_t column, int64_t fa, int64_t fb, int64_t dy) {
    ++steps_;
    if (dy == 0)
        return;
    AddToCell(row, column, static_cast<int32_t>(dy * (2 * kOne - fa - fb)));
    AddToCell(row, column + 1, static_cast<int32_t>(dy * (fa + fb)));
}

void CoverageFiller::AddToCell(int row, int64_t column, int32_t amount) {
    if (amount == 0)
        return;
    // A cell counts for its pixel and every one to its right: those left of the box
    // count for all of the box's row, those right of it for none of it.
    int64_t index = column - box_.left;
    if (index >= width_)
        return;
    index = std::max<int64_t>(index, 0);
    const size_t r = static_cast<size_t>(row - box_.top);
    cells_[r * static_cast<size_t>(width_) + static_cast<size_t>(index)] += amount;
    firstCell_[r] = std::min(firstCell_[r], static_cast<int>(index));
    endCell_[r] = std::max(endCell_[r], static_cast<int>(index) + 1);
}

void CoverageFiller::Release() noexcept {
    cells_ = {};
    firstCell_ = {};
    endCell_ = {};
    width_ = 0;
    box_ = {};
}

int CoverageFiller::CoverageAt(int x, int y) const {
    if (x < box_.left || x >= box_.right || y < box_.top || y >= box_.bottom)
        return 0;
    const size_t r = static_cast<size_t>(y - box_.top);
    int64_t sum = 0;
    for (int i = 0; i <= x - box_.left; ++i)
        sum += cells_[r * static_cast<size_t>(width_) + static_cast<size_t>(i)];
    const int64_t covered = std::min<int64_t>(std::llabs(sum), kFull);
    return static_cast<int>((covered * 255 + kFull / 2) / kFull);
}

void CoverageFiller::Composite(uint32_t* pixels, int width, uint32_t argb) {
    const uint32_t alpha = argb >> 24;
    const uint32_t red = (argb >> 16) & 0xFF, green = (argb >> 8) & 0xFF, blue = argb & 0xFF;
    auto coverageOf = [](int64_t sum) {
        const int64_t covered = std::min<int64_t>(std::llabs(sum), kFull);
        return static_cast<uint32_t>((covered * 255 + kFull / 2) / kFull);
    };
    auto blend = [&](uint32_t& pixel, uint32_t coverage) {
        if (coverage == 0)
            return;
        if (coverage == 255 && alpha == 255) {
            pixel = argb;  // the inside of opaque ink, most of what a figure covers
            return;
        }
        const uint32_t a = Div255(alpha * coverage);
        const uint32_t keep = 255 - a;
        const uint32_t d = pixel;
        const uint32_t outA = a + Div255(((d >> 24) & 0xFF) * keep);
        const uint32_t outR = Div255(red * a) + Div255(((d >> 16) & 0xFF) * keep);
        const uint32_t outG = Div255(green * a) + Div255(((d >> 8) & 0xFF) * keep);
        const uint32_t outB = Div255(blue * a) + Div255((d & 0xFF) * keep);
        pixel = (outA << 24) | (outR << 16) | (outG << 8) | outB;
    };
    for (size_t r = 0; r < firstCell_.size(); ++r) {
        const int first = firstCell_[r], end = endCell_[r];
        if (first >= end)
            continue;
        int32_t* cells = cells_.data() + r * static_cast<size_t>(width_);
        uint32_t* line = pixels + (static_cast<size_t>(box_.top) + r) * static_cast<size_t>(width) +
                         static_cast<size_t>(box_.left);
        int64_t sum = 0;
        uint32_t coverage = 0;
        for (int i = first; i < end; ++i) {
            if (cells[i] != 0) {  // else the coverage goes on as it was
                sum += cells[i];
                cells[i] = 0;
                coverage = coverageOf(sum);
            }
            blend(line[i], coverage);
        }
        // Past the last cell the row's coverage stays what it is: a shape going on
        // beyond the box's right edge covers the rest of the row.
        for (int i = end; i < width_ && coverage != 0; ++i)
            blend(line[i], coverage);
        firstCell_[r] = width_;
        endCell_[r] = 0;
    }
}

}  // namespace tpt
