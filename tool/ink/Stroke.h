#pragma once
// One line of ink: the points a pointer passed through, drawn as a filled
// outline whose width follows the pen's pressure where it has one, otherwise the
// speed of the movement, smoothed along the stroke and tapered at the ends. The geometry (widths,
// outline polygon, bounds) is plain arithmetic; GDI+ only turns the polygon into a path when
// somebody wants to fill it.

#include "tool/ink/InkGeometry.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Gdiplus {
class GraphicsPath;
}

namespace tpt {

// Samples first .. last (inclusive) of a stroke.
struct SampleRange {
    size_t first = 0;
    size_t last = 0;

    friend bool operator==(const SampleRange&, const SampleRange&) = default;
};

// How the width runs along a stroke: a brush's that follows the pressure or the speed
// (the pen), or one width everywhere (the highlighter, straight lines), which ignores
// the tapers and the pressure.
enum class StrokeProfile { Brush, Uniform };

// The width of a brush sample drawn with pressure (0..1, clamped), as a factor of the
// stroke's width: a light touch about a third of it, full pressure 1.6 times.
float PressureWidthFactor(float pressure) noexcept;

class Stroke {
  public:
    // Stores the points and is at once rebuilt, ready to draw. pressures: one per point
    // (0..1, clamped) for a stroke drawn with pressure, else empty; a list of another
    // length counts as none.
    Stroke(std::vector<InkPoint> points, uint32_t color, float width, bool taperStart,
           bool taperEnd, StrokeProfile profile = StrokeProfile::Brush,
           std::vector<float> pressures = {});
    ~Stroke();
    // A copy takes points, pressures, colour, width and tapers; it is rebuilt on first use.
    Stroke(const Stroke& other);
    Stroke& operator=(const Stroke& other);
    // A move takes everything, the cached outline included.
    Stroke(Stroke&& other) noexcept;
    Stroke& operator=(Stroke&& other) noexcept;

    // Appends the point and recomputes only the samples it can change: the smoothing
    // window and the end taper reach a few samples back, and a change of the taper
    // length (strokes of up to 11 points) changes them all. The outline is the one a
    // full rebuild gives, number for number. Returns the box of every part of the
    // outline that may have changed, old and new (empty extent for a stroke without
    // points). pressure counts only in a stroke drawn with pressure; there a reading of
    // 0 (the pen lost it for a sample) repeats the one before.
    InkRect AddPoint(InkPoint point, float pressure = 0);
    // Recomputes bounds and outline polygon from all the points; the path follows on demand.
    void Rebuild();
    // One width per point.
    std::vector<float> ComputeWidths() const;
    // Bounds against rect, edges touching counting as overlap.
    bool Intersects(const InkRect& rect);
    // The closed outline, winding fill, for a solid brush of Color(). Null for a stroke
    // without points or when GDI+ cannot make the path. Cached until the stroke changes.
    Gdiplus::GraphicsPath* Outline();
    // The outline of two or more samples is a chain of quadrilaterals Ai Ai+1 Bi+1 Bi;
    // under the winding rule their sum covers what the whole outline covers. These are
    // the runs of consecutive samples whose quadrilaterals have a box that meets area
    // grown by margin on every side. A dot gives one run when its bounds meet area.
    std::vector<SampleRange> RunsWithin(const InkRect& area, float margin);
    // A path of one closed figure per run of RunsWithin(area, margin): inside area it
    // fills exactly the pixels the whole outline fills, at a cost that follows the part
    // of the stroke near area. Null when nothing meets area or GDI+ fails. Not cached.
    std::unique_ptr<Gdiplus::GraphicsPath> OutlineWithin(const InkRect& area, float margin);
    // The closed figure of one run, as OutlineWithin adds it: Afirst .. Alast, Blast ..
    // Bfirst. Empty for a dot.
    std::vector<InkPoint> RunPolygon(const SampleRange& run) const;
    // Gives back the spare capacity grown while points were added.
    void Compact();

    const std::vector<InkPoint>& Points() const noexcept { return points_; }
    // One per point when drawn with pressure, else empty.
    const std::vector<float>& Pressures() const noexcept { return pressures_; }
    bool HasPressure() const noexcept { return !pressures_.empty(); }
    uint32_t Color() const noexcept { return color_; }
    float Width() const noexcept { return width_; }
    bool TaperStart() const noexcept { return taperStart_; }
    bool TaperEnd() const noexcept { return taperEnd_; }
    StrokeProfile Profile() const noexcept { return profile_; }
    bool IsDirty() const noexcept { return dirty_; }
    // Outline plus 2 px on every side; zero until built.
    const InkRect& Bounds() const noexcept { return bounds_; }
    // With two or more points: A0..An-1 then Bn-1..B0 (2n points). Empty for a dot,
    // whose outline is the disc DotDiameter() wide around the single point.
    std::vector<InkPoint> OutlinePolygon() const;
    float DotDiameter() const noexcept { return dotDiameter_; }
    bool HasPath() const noexcept { return path_ != nullptr; }

  private:
    // Samples kept apart from the frozen ones: the reach of one AddPoint back from the end.
    static constexpr size_t kTail = 6;

    void EnsureBuilt();
    // Widths of samples from .. n-1, the very computation ComputeWidths makes.
    void WidthsFrom(size_t from, float* out) const;
    // Recomputes widths, sides, bounds and the frozen maximum for samples from .. n-1.
    void Update(size_t from);
    void AddFigure(Gdiplus::GraphicsPath& path, const SampleRange& run) const;

    std::vector<InkPoint> points_;
    std::vector<float> pressures_;
    uint32_t color_ = 0;
    float width_ = 0;
    bool taperStart_ = false;
    bool taperEnd_ = false;
    StrokeProfile profile_ = StrokeProfile::Brush;
    // Side points Ai and Bi of every sample (two or more points).
    std::vector<InkPoint> sideA_;
    std::vector<InkPoint> sideB_;
    float dotDiameter_ = 0;
    std::unique_ptr<Gdiplus::GraphicsPath> path_;
    InkRect bounds_;
    bool dirty_ = true;
    // What AddPoint needs to extend the bounds without visiting every sample: the
    // extremes of the points, the largest half width of the samples before tailStart_
    // (which no further point can change) and the widths from tailStart_ on.
    float minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;
    float frozenHalfWidth_ = 0;
    size_t tailStart_ = 0;
    std::array<float, kTail> tailWidths_{};
};

// Cuts the stroke where the eraser rectangle (centre cx, cy, half extents ax, ay)
// covers its points. Nothing when it covers none: the stroke then stays as it is.
// Otherwise the fragments that are left, in drawing order (possibly none). The
// stroke may be rebuilt, not changed.
std::optional<std::vector<Stroke>> CutStroke(Stroke& stroke, float cx, float cy, float ax,
                                             float ay);

}  // namespace tpt
