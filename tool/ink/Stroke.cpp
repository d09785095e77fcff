#include "tool/ink/Stroke.h"

#include "common/Paint.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tpt {

Stroke::Stroke(std::vector<InkPoint> points, uint32_t color, float width, bool taperStart,
               bool taperEnd)
    : points_(std::move(points)),
      color_(color),
      width_(width),
      taperStart_(taperStart),
      taperEnd_(taperEnd) {
    Rebuild();
}

Stroke::~Stroke() = default;

Stroke::Stroke(const Stroke& other)
    : points_(other.points_),
      color_(other.color_),
      width_(other.width_),
      taperStart_(other.taperStart_),
      taperEnd_(other.taperEnd_) {}

Stroke& Stroke::operator=(const Stroke& other) {
    if (this != &other) {
        Stroke copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Stroke::Stroke(Stroke&& other) noexcept
    : points_(std::move(other.points_)),
      color_(other.color_),
      width_(other.width_),
      taperStart_(other.taperStart_),
      taperEnd_(other.taperEnd_),
      polygon_(std::move(other.polygon_)),
      dotDiameter_(other.dotDiameter_),
      path_(std::move(other.path_)),
      bounds_(other.bounds_),
      dirty_(other.dirty_) {
    // What is left behind is an empty stroke that would rebuild to nothing.
    other.points_.clear();
    other.polygon_.clear();
    other.dotDiameter_ = 0;
    other.bounds_ = {};
    other.dirty_ = true;
}

Stroke& Stroke::operator=(Stroke&& other) noexcept {
    if (this != &other) {
        points_ = std::move(other.points_);
        color_ = other.color_;
        width_ = other.width_;
        taperStart_ = other.taperStart_;
        taperEnd_ = other.taperEnd_;
        polygon_ = std::move(other.polygon_);
        dotDiameter_ = other.dotDiameter_;
        path_ = std::move(other.path_);
        bounds_ = other.bounds_;
        dirty_ = other.dirty_;
        other.points_.clear();
        other.polygon_.clear();
        other.dotDiameter_ = 0;
        other.bounds_ = {};
        other.dirty_ = true;
    }
    return *this;
}

void Stroke::AddPoint(InkPoint point) {
    points_.push_back(point);
    Rebuild();
}

std::vector<float> Stroke::ComputeWidths() const {
    const size_t n = points_.size();
    if (n == 0)
        return {};
    if (n == 1)
        return {0.85f * width_};

    // Faster movement (wider spacing) thins the line by up to 26%.
    const float t = std::max(6.0f, 2.4f * width_);
    std::vector<float> f(n);
    for (size_t i = 1; i < n; ++i) {
        const float dx = points_[i].x - points_[i - 1].x;
        const float dy = points_[i].y - points_[i - 1].y;
        f[i] = 1.0f - 0.26f * std::min(1.0f, std::sqrt(dx * dx + dy * dy) / t);
    }
    f[0] = f[1];

    // Centred mean over up to seven samples, cut at the ends.
    std::vector<float> g(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t from = i >= 3 ? i - 3 : 0;
        const size_t to = std::min(n - 1, i + 3);
        float sum = 0;
        for (size_t j = from; j <= to; ++j)
            sum += f[j];
        g[i] = sum / static_cast<float>(to - from + 1);
    }

    const size_t k = std::min<size_t>(5, n / 2);
    for (size_t i = 0; i < k; ++i) {
        const float factor = 0.42f + 0.58f * static_cast<float>(i) / static_cast<float>(k);
        if (taperStart_)
            g[i] *= factor;
        if (taperEnd_)
            g[n - 1 - i] *= factor;
    }

    for (size_t i = 0; i < n; ++i)
        g[i] = std::max(0.7f, g[i] * width_);
    return g;
}

void Stroke::Rebuild() {
    dirty_ = false;
    path_.reset();
    polygon_.clear();
    dotDiameter_ = 0;
    bounds_ = {};
    const size_t n = points_.size();
    if (n == 0)
        return;

    const std::vector<float> w = ComputeWidths();
    float e = 0;
    for (float wi : w)
        e = std::max(e, wi / 2);
    float minX = points_[0].x, maxX = minX, minY = points_[0].y, maxY = minY;
    for (const InkPoint& p : points_) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    bounds_ = {minX - e - 2, minY - e - 2, maxX - minX + 2 * (e + 2), maxY - minY + 2 * (e + 2)};

    if (n == 1) {
        dotDiameter_ = w[0];
        return;
    }

    // One side point on each side per sample, offset along the normal of the central
    // difference; the ends are straight cuts, their thinness comes from the tapers.
    polygon_.resize(2 * n);
    for (size_t i = 0; i < n; ++i) {
        const InkPoint& a = i == 0 ? points_[0] : points_[i - 1];
        const InkPoint& b = i == n - 1 ? points_[n - 1] : points_[i + 1];
        const float tx = b.x - a.x;
        const float ty = b.y - a.y;
        const float len = std::sqrt(tx * tx + ty * ty);
        float nx = 0, ny = 0;
        if (len > 1e-6f) {
            nx = -ty / len;
            ny = tx / len;
        }
        const float h = w[i] / 2;
        const InkPoint& p = points_[i];
        polygon_[i] = {p.x + h * nx, p.y + h * ny};
        polygon_[2 * n - 1 - i] = {p.x - h * nx, p.y - h * ny};
    }
}

void Stroke::EnsureBuilt() {
    if (dirty_)
        Rebuild();
}

bool Stroke::Intersects(const InkRect& rect) {
    EnsureBuilt();
    const InkRect& b = bounds_;
    return !(rect.x > b.x + b.w || b.x > rect.x + rect.w || rect.y > b.y + b.h ||
             b.y > rect.y + rect.h);
}

Gdiplus::GraphicsPath* Stroke::Outline() {
    EnsureBuilt();
    if (path_ || points_.empty())
        return path_.get();
    // Winding fill, so that loops and sharp turns, where the outline crosses itself,
    // fill solid.
    auto path = std::make_unique<Gdiplus::GraphicsPath>(Gdiplus::FillModeWinding);
    if (path->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    if (points_.size() == 1) {
        const float r = dotDiameter_ / 2;
        path->AddEllipse(points_[0].x - r, points_[0].y - r, 2 * r, 2 * r);
    } else {
        std::vector<Gdiplus::PointF> corners;
        corners.reserve(polygon_.size());
        for (const InkPoint& p : polygon_)
            corners.emplace_back(p.x, p.y);
        path->AddLines(corners.data(), static_cast<INT>(corners.size()));
        path->CloseFigure();
    }
    path_ = std::move(path);
    return path_.get();
}

std::vector<Stroke> EraseStrokes(std::vector<Stroke>& strokes, float cx, float cy, float ax,
                                 float ay) {
    std::vector<Stroke> result;
    result.reserve(strokes.size());
    for (Stroke& s : strokes) {
        if (s.IsDirty())
            s.Rebuild();
        const InkRect& b = s.Bounds();
        if (b.x > cx + ax || cx - ax > b.x + b.w || b.y > cy + ay || cy - ay > b.y + b.h) {
            result.push_back(s);
            continue;
        }

        // Runs of uncovered points; a run of a single point between covered ones goes.
        std::vector<std::vector<InkPoint>> runs;
        std::vector<InkPoint> run;
        for (const InkPoint& p : s.Points()) {
            if (std::fabs(p.x - cx) <= ax && std::fabs(p.y - cy) <= ay) {
                if (run.size() >= 2)
                    runs.push_back(std::move(run));
                run.clear();
            } else {
                run.push_back(p);
            }
        }
        if (run.size() >= 2)
            runs.push_back(std::move(run));

        for (size_t i = 0; i < runs.size(); ++i) {
            result.emplace_back(std::move(runs[i]), s.Color(), s.Width(), s.TaperStart() && i == 0,
                                s.TaperEnd() && i + 1 == runs.size());
        }
    }
    return result;
}

}  // namespace tpt
