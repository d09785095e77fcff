#include "tool/ink/Stroke.h"

#include "common/Paint.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tpt {

namespace {

// Grows with the stroke until it stays at 5 from ten samples on: 7 samples give 3, 9 give 4.
// AddPoint relies on this to tell when a new point alters the taper of samples far back.
size_t TaperLength(size_t n) noexcept {
    return std::min<size_t>(5, n / 2);
}

// A box kept as its extremes while it grows.
struct Extent {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool empty = true;

    void Add(const InkPoint& p) noexcept {
        // The first point sets all four extremes; otherwise the initial zeros would stretch the
        // box to the origin.
        if (empty) {
            left = right = p.x;
            top = bottom = p.y;
            empty = false;
            return;
        }
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    void Add(const InkRect& r) noexcept {
        Add(InkPoint{r.x, r.y});
        Add(InkPoint{r.x + r.w, r.y + r.h});
    }
    InkRect Rect() const noexcept { return {left, top, right - left, bottom - top}; }
};

// Pressure widths run from a light touch's to full pressure's.
constexpr float kLightWidth = 1.0f / 3.0f;
constexpr float kFullPressureWidth = 1.6f;

std::vector<float> ClampedPressures(std::vector<float> pressures, size_t points) {
    // A list that does not match the points one to one is dropped whole. Empty then means "no
    // pressure" everywhere else, so a non-empty list can be indexed like the points.
    if (pressures.size() != points)
        return {};
    for (float& p : pressures)
        p = std::clamp(p, 0.0f, 1.0f);
    return pressures;
}

// Boxes that merely share an edge count as meeting, and so do boxes without width or height.
bool Meets(const InkRect& a, const InkRect& b) noexcept {
    return !(a.x > b.x + b.w || b.x > a.x + a.w || a.y > b.y + b.h || b.y > a.y + a.h);
}

}  // namespace

// Linear between the two limits: pressure 0 gives 0.33, 0.5 gives about 0.97 and 1 gives 1.6 times
// the pen's width.
float PressureWidthFactor(float pressure) noexcept {
    const float p = std::clamp(pressure, 0.0f, 1.0f);
    return kLightWidth + (kFullPressureWidth - kLightWidth) * p;
}

// The pressures are checked against points_ after the move, so points_ has to be declared before
// pressures_: members are initialised in declaration order.
Stroke::Stroke(std::vector<InkPoint> points, uint32_t color, float width, bool taperStart,
               bool taperEnd, StrokeProfile profile, std::vector<float> pressures)
    : points_(std::move(points)),
      pressures_(ClampedPressures(std::move(pressures), points_.size())),
      color_(color),
      width_(width),
      taperStart_(taperStart),
      taperEnd_(taperEnd),
      profile_(profile) {
    Rebuild();
}

Stroke::~Stroke() = default;

// Copies just what defines the stroke. Side points, bounds and the cached path are derived and are
// left for a rebuild.
Stroke::Stroke(const Stroke& other)
    : points_(other.points_),
      pressures_(other.pressures_),
      color_(other.color_),
      width_(other.width_),
      taperStart_(other.taperStart_),
      taperEnd_(other.taperEnd_),
      profile_(other.profile_) {}

Stroke& Stroke::operator=(const Stroke& other) {
    if (this != &other) {
        // The copy is made in full before anything here changes, so a failed allocation leaves
        // this stroke as it was.
        Stroke copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Stroke::Stroke(Stroke&& other) noexcept {
    *this = std::move(other);
}

Stroke& Stroke::operator=(Stroke&& other) noexcept {
    if (this != &other) {
        points_ = std::move(other.points_);
        pressures_ = std::move(other.pressures_);
        color_ = other.color_;
        width_ = other.width_;
        taperStart_ = other.taperStart_;
        taperEnd_ = other.taperEnd_;
        profile_ = other.profile_;
        sideA_ = std::move(other.sideA_);
        sideB_ = std::move(other.sideB_);
        dotDiameter_ = other.dotDiameter_;
        path_ = std::move(other.path_);
        bounds_ = other.bounds_;
        dirty_ = other.dirty_;
        minX_ = other.minX_;
        maxX_ = other.maxX_;
        minY_ = other.minY_;
        maxY_ = other.maxY_;
        frozenHalfWidth_ = other.frozenHalfWidth_;
        tailStart_ = other.tailStart_;
        tailWidths_ = other.tailWidths_;
        // What is left behind is an empty stroke that would rebuild to nothing.
        other.points_.clear();
        other.pressures_.clear();
        other.sideA_.clear();
        other.sideB_.clear();
        other.dotDiameter_ = 0;
        other.bounds_ = {};
        // Together with the cleared points this makes the next EnsureBuilt reset the remaining
        // derived fields.
        other.dirty_ = true;
        other.tailStart_ = 0;
    }
    return *this;
}

std::vector<float> Stroke::ComputeWidths() const {
    std::vector<float> widths(points_.size());
    WidthsFrom(0, widths.data());
    return widths;
}

// Writes the widths of samples from .. n-1 to out[0] onwards, so out needs room for n - from
// values. The results equal those of a full computation, which lets Update renew only the tail.
void Stroke::WidthsFrom(size_t from, float* out) const {
    const size_t n = points_.size();
    if (from >= n)
        return;
    if (profile_ == StrokeProfile::Uniform) {
        std::fill(out, out + (n - from), std::max(0.7f, width_));
        return;
    }
    const bool pressure = !pressures_.empty();
    if (n == 1) {
        out[0] =
            pressure ? std::max(0.7f, PressureWidthFactor(pressures_[0]) * width_) : 0.85f * width_;
        return;
    }

    // With pressure the pen sets each sample's width; without, faster movement (wider
    // spacing) thins the line by up to 26%. Only the samples the smoothing window of the
    // wanted ones reaches are computed.
    const float t = std::max(6.0f, 2.4f * width_);
    // The mean at sample from looks back three samples, so the raw factors must start there; f is
    // indexed from base, not from 0.
    const size_t base = from >= 3 ? from - 3 : 0;
    auto speed = [&](size_t i) {
        if (pressure)
            return PressureWidthFactor(pressures_[i]);
        // The first sample has no predecessor to measure from, so it borrows the spacing of the
        // second.
        const size_t j = i == 0 ? 1 : i;  // f(0) = f(1)
        const float dx = points_[j].x - points_[j - 1].x;
        const float dy = points_[j].y - points_[j - 1].y;
        return 1.0f - 0.26f * std::min(1.0f, std::sqrt(dx * dx + dy * dy) / t);
    };
    std::vector<float> f(n - base);
    for (size_t i = base; i < n; ++i)
        f[i - base] = speed(i);

    // Centred mean over up to seven samples, cut at the ends.
    for (size_t i = from; i < n; ++i) {
        const size_t lo = i >= 3 ? i - 3 : 0;
        // Near an end the window is shorter, and the sum is divided by the samples really in it:
        // sample 0 averages at most four.
        const size_t hi = std::min(n - 1, i + 3);
        float sum = 0;
        for (size_t j = lo; j <= hi; ++j)
            sum += f[j - base];
        out[i - from] = sum / static_cast<float>(hi - lo + 1);
    }

    // The taper spans never overlap (k <= n / 2), so each sample takes at most one factor.
    const size_t k = TaperLength(n);
    for (size_t i = 0; i < k; ++i) {
        // With k = 4 the factors from the tip inwards are 0.42, 0.565, 0.71 and 0.855; the next
        // sample has its full width.
        const float factor = 0.42f + 0.58f * static_cast<float>(i) / static_cast<float>(k);
        if (taperStart_ && i >= from)
            out[i - from] *= factor;
        if (taperEnd_ && n - 1 - i >= from)
            out[n - 1 - i - from] *= factor;
    }

    // The floor comes last, so that neither a thin pen nor a taper takes the line below 0.7.
    for (size_t i = from; i < n; ++i)
        out[i - from] = std::max(0.7f, out[i - from] * width_);
}

void Stroke::Update(size_t from) {
    const size_t n = points_.size();
    std::vector<float> w(n - from);
    WidthsFrom(from, w.data());

    // The largest half width: the frozen samples' maximum and the recomputed rest.
    const size_t newTail = n > kTail ? n - kTail : 0;
    float frozen = 0;
    if (from > 0) {
        frozen = frozenHalfWidth_;
        for (size_t i = tailStart_; i < from; ++i)
            frozen = std::max(frozen, tailWidths_[i - tailStart_] / 2);
    }
    for (size_t i = from; i < newTail; ++i)
        frozen = std::max(frozen, w[i - from] / 2);
    float e = frozen;
    for (size_t i = std::max(from, newTail); i < n; ++i) {
        e = std::max(e, w[i - from] / 2);
        tailWidths_[i - newTail] = w[i - from];
    }
    for (size_t i = newTail; i < from; ++i)  // kept samples of the tail move to the front
        tailWidths_[i - newTail] = tailWidths_[i - tailStart_];
    frozenHalfWidth_ = frozen;
    tailStart_ = newTail;

    bounds_ = {minX_ - e - 2, minY_ - e - 2, maxX_ - minX_ + 2 * (e + 2),
               maxY_ - minY_ + 2 * (e + 2)};
    if (n == 1) {
        dotDiameter_ = w[0];
        sideA_.clear();
        sideB_.clear();
        return;
    }
    dotDiameter_ = 0;

    // One side point on each side per sample, offset along the normal of the central
    // difference; the ends are straight cuts, their thinness comes from the tapers. A
    // closed outline (an ellipse: its last point its first) turns there as anywhere
    // else: its two cut ends lie on one line and meet without a sliver between them.
    sideA_.resize(n);
    sideB_.resize(n);
    const bool closed =
        n > 2 && points_[0].x == points_[n - 1].x && points_[0].y == points_[n - 1].y;
    for (size_t i = from; i < n; ++i) {
        const InkPoint& a = i == 0 ? points_[closed ? n - 2 : 0] : points_[i - 1];
        const InkPoint& b = i == n - 1 ? points_[closed ? 1 : n - 1] : points_[i + 1];
        const float tx = b.x - a.x;
        const float ty = b.y - a.y;
        const float len = std::sqrt(tx * tx + ty * ty);
        float nx = 0, ny = 0;
        if (len > 1e-6f) {
            nx = -ty / len;
            ny = tx / len;
        }
        const float h = w[i - from] / 2;
        const InkPoint& p = points_[i];
        sideA_[i] = {p.x + h * nx, p.y + h * ny};
        sideB_[i] = {p.x - h * nx, p.y - h * ny};
    }
}

void Stroke::Rebuild() {
    dirty_ = false;
    path_.reset();
    sideA_.clear();
    sideB_.clear();
    dotDiameter_ = 0;
    bounds_ = {};
    frozenHalfWidth_ = 0;
    tailStart_ = 0;
    if (points_.empty())
        return;
    minX_ = maxX_ = points_[0].x;
    minY_ = maxY_ = points_[0].y;
    for (const InkPoint& p : points_) {
        minX_ = std::min(minX_, p.x);
        maxX_ = std::max(maxX_, p.x);
        minY_ = std::min(minY_, p.y);
        maxY_ = std::max(maxY_, p.y);
    }
    Update(0);
}

InkRect Stroke::AddPoint(InkPoint point, float pressure) {
    EnsureBuilt();
    path_.reset();
    const size_t oldCount = points_.size();
    points_.push_back(point);
    if (!pressures_.empty()) {
        const float p = std::clamp(pressure, 0.0f, 1.0f);
        pressures_.push_back(p > 0 ? p : pressures_.back());
    }
    const size_t n = points_.size();
    if (n == 1) {
        Rebuild();
        return bounds_;
    }
    minX_ = std::min(minX_, point.x);
    maxX_ = std::max(maxX_, point.x);
    minY_ = std::min(minY_, point.y);
    maxY_ = std::max(maxY_, point.y);

    // A new point reaches back three samples through the smoothing window and five
    // through the end taper (samples n-6 .. n-1); the normal of the old last sample
    // turns. A change of the taper length renews every sample, and so does a point that
    // closes the outline or opens it again: the first sample's normal turns with it.
    auto isStart = [this](const InkPoint& p) { return p.x == points_[0].x && p.y == points_[0].y; };
    const bool closes = oldCount > 1 && (isStart(point) || isStart(points_[oldCount - 1]));
    const size_t from =
        closes || TaperLength(oldCount) != TaperLength(n) ? 0 : (n > kTail ? n - kTail : 0);

    Extent changed;
    // The quadrilateral before the first renewed sample changes with it.
    const size_t firstQuad = from > 0 ? from - 1 : 0;
    if (oldCount == 1) {
        changed.Add(bounds_);
    } else {
        for (size_t i = firstQuad; i < oldCount; ++i) {
            changed.Add(sideA_[i]);
            changed.Add(sideB_[i]);
        }
    }
    Update(from);
    for (size_t i = firstQuad; i < n; ++i) {
        changed.Add(sideA_[i]);
        changed.Add(sideB_[i]);
    }
    return changed.Rect();
}

void Stroke::EnsureBuilt() {
    if (dirty_)
        Rebuild();
}

void Stroke::Compact() {
    points_.shrink_to_fit();
    pressures_.shrink_to_fit();
    sideA_.shrink_to_fit();
    sideB_.shrink_to_fit();
}

// Tests the bounding box alone, so a slanted stroke can count as hit where it has no ink.
bool Stroke::Intersects(const InkRect& rect) {
    EnsureBuilt();
    return Meets(rect, bounds_);
}

std::vector<InkPoint> Stroke::OutlinePolygon() const {
    return points_.empty() ? std::vector<InkPoint>{} : RunPolygon({0, points_.size() - 1});
}

// Returns runs of samples whose connecting quadrilaterals may touch the grown area. Each is tested
// by its box, so some extra ones can be included but none that touches is missed. If
// quadrilaterals 3, 4 and 9 meet it, the runs are 3..5 and 9..10.
std::vector<SampleRange> Stroke::RunsWithin(const InkRect& area, float margin) {
    EnsureBuilt();
    std::vector<SampleRange> runs;
    const InkRect grown{area.x - margin, area.y - margin, area.w + 2 * margin, area.h + 2 * margin};
    if (points_.empty() || !Meets(grown, bounds_))
        return runs;
    const size_t n = points_.size();
    if (n == 1) {
        runs.push_back({0, 0});
        return runs;
    }
    const float left = grown.x, top = grown.y, right = grown.x + grown.w,
                bottom = grown.y + grown.h;
    bool open = false;
    for (size_t q = 0; q + 1 < n; ++q) {
        const InkPoint& a0 = sideA_[q];
        const InkPoint& a1 = sideA_[q + 1];
        const InkPoint& b0 = sideB_[q];
        const InkPoint& b1 = sideB_[q + 1];
        const bool meets = std::max({a0.x, a1.x, b0.x, b1.x}) >= left &&
                           std::min({a0.x, a1.x, b0.x, b1.x}) <= right &&
                           std::max({a0.y, a1.y, b0.y, b1.y}) >= top &&
                           std::min({a0.y, a1.y, b0.y, b1.y}) <= bottom;
        if (meets && open) {
            runs.back().last = q + 1;
        } else if (meets) {
            runs.push_back({q, q + 1});
            open = true;
        } else {
            open = false;
        }
    }
    return runs;
}

std::vector<InkPoint> Stroke::RunPolygon(const SampleRange& run) const {
    std::vector<InkPoint> polygon;
    // A dot has no sides, nor has a copy before it is rebuilt.
    if (points_.size() < 2 || run.last >= sideA_.size() || run.first > run.last)
        return polygon;
    polygon.reserve(2 * (run.last - run.first + 1));
    for (size_t i = run.first; i <= run.last; ++i)
        polygon.push_back(sideA_[i]);
    for (size_t i = run.last + 1; i-- > run.first;)
        polygon.push_back(sideB_[i]);
    return polygon;
}

void Stroke::AddFigure(Gdiplus::GraphicsPath& path, const SampleRange& run) const {
    if (points_.size() == 1) {
        const float r = dotDiameter_ / 2;
        path.AddEllipse(points_[0].x - r, points_[0].y - r, 2 * r, 2 * r);
        return;
    }
    std::vector<Gdiplus::PointF> corners;
    corners.reserve(2 * (run.last - run.first + 1));
    for (const InkPoint& p : RunPolygon(run))
        corners.emplace_back(p.x, p.y);
    path.StartFigure();
    path.AddLines(corners.data(), static_cast<INT>(corners.size()));
    path.CloseFigure();
}

// The path is built on first use and kept until the points change; the stroke owns it. Null means
// there are no points or GDI+ could not create the path.
Gdiplus::GraphicsPath* Stroke::Outline() {
    EnsureBuilt();
    if (path_ || points_.empty())
        return path_.get();
    // Winding fill, so that loops and sharp turns, where the outline crosses itself,
    // fill solid.
    auto path = std::make_unique<Gdiplus::GraphicsPath>(Gdiplus::FillModeWinding);
    if (path->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    AddFigure(*path, {0, points_.size() - 1});
    path_ = std::move(path);
    return path_.get();
}

// Built anew at each call and owned by the caller, unlike the path from Outline. Null when no part
// of the stroke comes near the area.
std::unique_ptr<Gdiplus::GraphicsPath> Stroke::OutlineWithin(const InkRect& area, float margin) {
    const std::vector<SampleRange> runs = RunsWithin(area, margin);
    if (runs.empty())
        return nullptr;
    auto path = std::make_unique<Gdiplus::GraphicsPath>(Gdiplus::FillModeWinding);
    if (path->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    for (const SampleRange& run : runs)
        AddFigure(*path, run);
    return path;
}

// The rectangle is centred on cx, cy and reaches ax and ay to each side. No value means the stroke
// stays as it is; an empty list means nothing of it remains. With points 0..9 and only 4 covered,
// the fragments hold 0..3 and 5..9.
std::optional<std::vector<Stroke>> CutStroke(Stroke& stroke, float cx, float cy, float ax,
                                             float ay) {
    if (stroke.IsDirty())
        stroke.Rebuild();
    const InkRect& b = stroke.Bounds();
    if (b.x > cx + ax || cx - ax > b.x + b.w || b.y > cy + ay || cy - ay > b.y + b.h)
        return std::nullopt;

    // Runs of uncovered points; a run of a single point between covered ones goes.
    // A stroke drawn with pressure keeps the pressures of the points it keeps.
    const std::vector<InkPoint>& points = stroke.Points();
    const std::vector<float>& pressures = stroke.Pressures();
    const bool withPressure = !pressures.empty();
    struct Run {
        std::vector<InkPoint> points;
        std::vector<float> pressures;
    };
    std::vector<Run> runs;
    Run run;
    size_t uncovered = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const InkPoint& p = points[i];
        if (std::fabs(p.x - cx) <= ax && std::fabs(p.y - cy) <= ay) {
            if (run.points.size() >= 2)
                runs.push_back(std::move(run));
            run = Run{};
        } else {
            ++uncovered;
            run.points.push_back(p);
            if (withPressure)
                run.pressures.push_back(pressures[i]);
        }
    }
    // Every point uncovered: the stroke comes back whole, so it stays. A dot whose
    // bounds meet the rectangle goes even with its centre outside.
    if (uncovered == points.size() && points.size() >= 2)
        return std::nullopt;
    if (run.points.size() >= 2)
        runs.push_back(std::move(run));

    std::vector<Stroke> fragments;
    fragments.reserve(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        // The first fragment takes over the start taper and the last the end taper, so the ends
        // facing a gap between fragments stay blunt.
        fragments.emplace_back(std::move(runs[i].points), stroke.Color(), stroke.Width(),
                               stroke.TaperStart() && i == 0,
                               stroke.TaperEnd() && i + 1 == runs.size(), stroke.Profile(),
                               std::move(runs[i].pressures));
    }
    return fragments;
}

}  // namespace tpt
