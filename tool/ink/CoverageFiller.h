#pragma once
// Fills polygons into a 32-bit premultiplied surface with the exact area each pixel
// has inside them (nonzero winding), source over. Pixel (x, y) is the square x .. x+1,
// y .. y+1, as GDI+ draws with a half-pixel offset. Coordinates go in fixed point of
// 1/256 pixel and the areas add up as integers, so a pixel comes out the same whatever
// box it is filled in and whatever lies beyond that box: a part repainted alone gives
// the very pixels of a repaint of the whole. Plain arithmetic; it keeps its buffers
// from one fill to the next.

#include "tool/ink/InkGeometry.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tpt {

// Whole pixels left .. right-1, top .. bottom-1.
struct PixelBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class CoverageFiller {
  public:
    // Starts a fill of the pixels of box (nothing outside it is ever written).
    void Begin(const PixelBox& box);
    // Adds a closed polygon (its last point joins its first), pixel coordinates.
    // Polygons added in one fill are one shape: where they overlap is covered once.
    void AddPolygon(std::span<const InkPoint> polygon);
    // Blends argb (straight alpha) over pixels (width pixels a row, premultiplied) as
    // far as the shape covers each pixel of the box, and ends the fill.
    void Composite(uint32_t* pixels, int width, uint32_t argb);
    // Gives the buffers back; the next fill makes them again.
    void Release() noexcept;
    // The coverage of pixel (x, y) of the box, 0 .. 255, before Composite. For tests.
    int CoverageAt(int x, int y) const;
    // The pieces of edges, one a column, taken since Begin: the work the fill took. For tests.
    size_t Steps() const noexcept { return steps_; }

  private:
    // Where an edge starts (fixed point) and how far down it goes for a step across.
    struct Edge {
        int64_t x0, y0;
        double dydx;
    };
    void AddEdge(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
    // The piece of edge within row, from (x0, y0) to (x1, y1), fixed point.
    void AddRowPiece(int row, const Edge& edge, int64_t x0, int64_t y0, int64_t x1, int64_t y1);
    // A piece dy high whose ends lie fa and fb (fixed point) into column.
    void AddInColumn(int row, int64_t column, int64_t fa, int64_t fb, int64_t dy);
    void AddToCell(int row, int64_t column, int32_t amount);

    PixelBox box_;
    int width_ = 0;
    // One cell per pixel of the box and one more a row; a pixel's coverage is the sum
    // of its row's cells up to it. A full pixel is kFull.
    std::vector<int32_t> cells_;
    // The cells each row touched: first and one past the last, first > last for none.
    std::vector<int> firstCell_, endCell_;
    size_t steps_ = 0;
};

}  // namespace tpt
