#pragma once
// One line of ink: the points a pointer passed through, drawn as a filled
// outline whose width follows the speed of the movement, smoothed along the
// stroke and tapered at the ends. The geometry (widths, outline polygon,
// bounds) is plain arithmetic; GDI+ only turns the polygon into a cached
// path when somebody wants to fill it.

#include "tool/ink/InkGeometry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Gdiplus {
class GraphicsPath;
}

namespace tpt {

class Stroke {
  public:
    // Stores the points and is at once rebuilt, ready to draw.
    Stroke(std::vector<InkPoint> points, uint32_t color, float width, bool taperStart,
           bool taperEnd);
    ~Stroke();
    // A copy takes points, colour, width and tapers; it is rebuilt on first use.
    Stroke(const Stroke& other);
    Stroke& operator=(const Stroke& other);
    // A move takes everything, the cached outline included.
    Stroke(Stroke&& other) noexcept;
    Stroke& operator=(Stroke&& other) noexcept;

    void AddPoint(InkPoint point);
    // Recomputes bounds and outline polygon from the points; the path follows on demand.
    void Rebuild();
    // One width per point.
    std::vector<float> ComputeWidths() const;
    // Bounds against rect, edges touching counting as overlap.
    bool Intersects(const InkRect& rect);
    // The closed outline, winding fill, for a solid brush of Color(). Null for a stroke
    // without points or when GDI+ cannot make the path.
    Gdiplus::GraphicsPath* Outline();

    const std::vector<InkPoint>& Points() const noexcept { return points_; }
    uint32_t Color() const noexcept { return color_; }
    float Width() const noexcept { return width_; }
    bool TaperStart() const noexcept { return taperStart_; }
    bool TaperEnd() const noexcept { return taperEnd_; }
    bool IsDirty() const noexcept { return dirty_; }
    // Outline plus 2 px on every side; zero until built.
    const InkRect& Bounds() const noexcept { return bounds_; }
    // With two or more points: A0..An-1 then Bn-1..B0 (2n points). Empty for a dot,
    // whose outline is the disc DotDiameter() wide around the single point.
    const std::vector<InkPoint>& OutlinePolygon() const noexcept { return polygon_; }
    float DotDiameter() const noexcept { return dotDiameter_; }
    bool HasPath() const noexcept { return path_ != nullptr; }

  private:
    void EnsureBuilt();

    std::vector<InkPoint> points_;
    uint32_t color_ = 0;
    float width_ = 0;
    bool taperStart_ = false;
    bool taperEnd_ = false;
    std::vector<InkPoint> polygon_;
    float dotDiameter_ = 0;
    std::unique_ptr<Gdiplus::GraphicsPath> path_;
    InkRect bounds_;
    bool dirty_ = true;
};

// Cuts the strokes where the eraser rectangle (centre cx, cy, half extents ax, ay)
// covers their points. Returns the strokes in drawing order, each replaced in place
// by a copy, by its fragments or by nothing. The inputs may be rebuilt, not changed.
std::vector<Stroke> EraseStrokes(std::vector<Stroke>& strokes, float cx, float cy, float ax,
                                 float ay);

}  // namespace tpt
