#include "tool/ink/ShapeRecogniser.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace tpt {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// The stroke is judged from this many points evenly spaced along it.
constexpr size_t kSamples = 96;

// A line: its path no longer than this share over its chord, and off the chord by
// no more than these shares of it (the largest and the mean).
constexpr float kLinePathRatio = 1.12f;
constexpr float kLineMaxOff = 0.06f;
constexpr float kLineMeanOff = 0.025f;

// A closed figure ends within this share of its extent from where it began.
constexpr float kClosedGap = 0.22f;
// Corners: the simplified outline keeps points further than this share of the
// extent from the line between its neighbours, and turns of at least kMinTurn.
constexpr float kCornerTolerance = 0.05f;
constexpr float kMinTurn = 25.0f * kPi / 180;
// A polygon fits when the stroke keeps this close to its sides on average.
constexpr float kPolygonMeanOff = 0.03f;
// A rectangle's corners are right angles within this much.
constexpr float kRightAngleSlack = 25.0f * kPi / 180;
// An ellipse fits when the stroke's distance from it (as a share of its radius)
// keeps under these, on average and everywhere.
constexpr float kEllipseMeanOff = 0.08f;
constexpr float kEllipseMaxOff = 0.25f;
// Axes and sides within this of upright are taken as upright; an ellipse whose
// axes differ by less than this ratio has no axis to follow.
constexpr float kUprightSlack = 9.0f * kPi / 180;
constexpr float kRoundRatio = 1.08f;

// An arrow: a shaft that keeps within this share of its length of its chord, then
// a head of barbs on both sides of it, near its tip.
constexpr float kShaftOff = 0.045f;
constexpr float kHeadReach = 0.5f;
constexpr float kBarbSide = 0.03f;
constexpr float kMinHeadPath = 0.15f;
constexpr float kMaxHeadPath = 1.6f;
constexpr float kTipSlack = 0.01f;

float Distance(InkPoint a, InkPoint b) noexcept {
    return std::hypot(b.x - a.x, b.y - a.y);
}

float ToSegment(InkPoint p, InkPoint a, InkPoint b) noexcept {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length2 = dx * dx + dy * dy;
    if (length2 <= 0)
        return Distance(p, a);
    const float t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0f, 1.0f);
    return Distance(p, {a.x + t * dx, a.y + t * dy});
}

float PathLength(std::span<const InkPoint> points) noexcept {
    float length = 0;
    for (size_t i = 1; i < points.size(); ++i)
        length += Distance(points[i - 1], points[i]);
    return length;
}

float Extent(std::span<const InkPoint> points) noexcept {
    float left = points[0].x, right = left, top = points[0].y, bottom = top;
    for (const InkPoint& p : points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    return std::hypot(right - left, bottom - top);
}

// count points evenly spaced along the polyline, its ends included.
std::vector<InkPoint> Resample(std::span<const InkPoint> points, size_t count) {
    std::vector<InkPoint> out;
    const float total = PathLength(points);
    if (points.empty() || total <= 0 || count < 2)
        return out;
    const float step = total / static_cast<float>(count - 1);
    out.push_back(points[0]);
    float carried = 0;  // path walked since the last point put out
    for (size_t i = 1; i < points.size() && out.size() < count; ++i) {
        InkPoint a = points[i - 1];
        const InkPoint b = points[i];
        float segment = Distance(a, b);
        while (carried + segment >= step && out.size() < count) {
            const float t = (step - carried) / segment;
            a = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
            out.push_back(a);
            segment = Distance(a, b);
            carried = 0;
        }
        carried += segment;
    }
    while (out.size() < count)
        out.push_back(points.back());
    return out;
}

// Each point the mean of itself and its neighbours, the ends kept: the tremor of a
// hand or a digitiser's jitter taken out before the stroke is judged.
std::vector<InkPoint> Smoothed(const std::vector<InkPoint>& points) {
    std::vector<InkPoint> out = points;
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        out[i] = {(points[i - 1].x + points[i].x + points[i + 1].x) / 3,
                  (points[i - 1].y + points[i].y + points[i + 1].y) / 3};
    }
    return out;
}

// The largest and the mean distance of points from the segment a-b.
std::pair<float, float> OffSegment(std::span<const InkPoint> points, InkPoint a, InkPoint b) {
    float most = 0, sum = 0;
    for (const InkPoint& p : points) {
        const float d = ToSegment(p, a, b);
        most = std::max(most, d);
        sum += d;
    }
    return {most, points.empty() ? 0 : sum / static_cast<float>(points.size())};
}

std::optional<RecognisedShape> AsLine(std::span<const InkPoint> r, float length) {
    const float chord = Distance(r.front(), r.back());
    if (chord <= 0 || length > kLinePathRatio * chord)
        return std::nullopt;
    const auto [most, mean] = OffSegment(r, r.front(), r.back());
    if (most > kLineMaxOff * chord || mean > kLineMeanOff * chord)
        return std::nullopt;
    return RecognisedShape{ShapeKind::Line, {r.front(), r.back()}, {}, 0};
}

// Shaft first, head at the end (r runs tail to tip, then round the barbs).
std::optional<RecognisedShape> AsArrow(std::span<const InkPoint> r) {
    // The shaft: the longest start of the stroke that keeps close to its chord.
    size_t tip = 0;
    for (size_t k = 2; k < r.size(); ++k) {
        const float chord = Distance(r[0], r[k]);
        if (chord <= 0)
            continue;
        if (OffSegment(r.subspan(0, k + 1), r[0], r[k]).first <= kShaftOff * chord)
            tip = k;
    }
    // The run may reach on into the head, back to the tip even: the tip is where the
    // run first got (all but) furthest from the tail.
    float furthest = 0;
    for (size_t i = 0; i <= tip; ++i)
        furthest = std::max(furthest, Distance(r[i], r[0]));
    for (size_t i = 0; i <= tip; ++i) {
        if (Distance(r[i], r[0]) >= (1 - kTipSlack) * furthest) {
            tip = i;
            break;
        }
    }
    if (tip < r.size() / 3 || tip + 3 >= r.size())
        return std::nullopt;
    const InkPoint tail = r[0], at = r[tip];
    const float shaft = Distance(tail, at);
    const std::span<const InkPoint> head = r.subspan(tip);
    const float headPath = PathLength(head);
    if (headPath < kMinHeadPath * shaft || headPath > kMaxHeadPath * shaft)
        return std::nullopt;
    const float ux = (at.x - tail.x) / shaft, uy = (at.y - tail.y) / shaft;
    float left = 0, right = 0, reach = 0, along = 0;
    for (const InkPoint& p : head) {
        const float dx = p.x - at.x, dy = p.y - at.y;
        const float side = ux * dy - uy * dx;
        left = std::min(left, side);
        right = std::max(right, side);
        reach = std::max(reach, std::hypot(dx, dy));
        along += dx * ux + dy * uy;
    }
    // Barbs on both sides, near the tip and reaching back from it.
    if (reach > kHeadReach * shaft || -left < kBarbSide * shaft || right < kBarbSide * shaft ||
        along >= 0)
        return std::nullopt;
    return RecognisedShape{ShapeKind::Arrow, {tail, at}, {}, std::min(reach, 0.45f * shaft)};
}

// Indices of the points of open run first..last the Douglas-Peucker simplification keeps
// between them.
void Simplify(std::span<const InkPoint> p, size_t first, size_t last, float tolerance,
              std::vector<size_t>& kept) {
    if (last <= first + 1)
        return;
    size_t farthest = first;
    float most = 0;
    for (size_t i = first + 1; i < last; ++i) {
        const float d = ToSegment(p[i], p[first], p[last]);
        if (d > most) {
            most = d;
            farthest = i;
        }
    }
    if (most <= tolerance)
        return;
    Simplify(p, first, farthest, tolerance, kept);
    kept.push_back(farthest);
    Simplify(p, farthest, last, tolerance, kept);
}

float TurnAt(InkPoint before, InkPoint at, InkPoint after) noexcept {
    const float a = std::atan2(at.y - before.y, at.x - before.x);
    const float b = std::atan2(after.y - at.y, after.x - at.x);
    float turn = std::fabs(b - a);
    return turn > kPi ? 2 * kPi - turn : turn;
}

// The corners of a closed loop (its last point the first), in order round.
std::vector<InkPoint> Corners(std::span<const InkPoint> loop, float extent) {
    const size_t n = loop.size() - 1;
    InkPoint centre{0, 0};
    for (size_t i = 0; i < n; ++i) {
        centre.x += loop[i].x / static_cast<float>(n);
        centre.y += loop[i].y / static_cast<float>(n);
    }
    // Two points surely kept: the farthest from the centre, and the farthest from it.
    size_t a = 0;
    for (size_t i = 0; i < n; ++i) {
        if (Distance(loop[i], centre) > Distance(loop[a], centre))
            a = i;
    }
    std::vector<InkPoint> round;
    for (size_t i = 0; i <= n; ++i)
        round.push_back(loop[(a + i) % n]);
    size_t b = 0;
    for (size_t i = 0; i < n; ++i) {
        if (Distance(round[i], round[0]) > Distance(round[b], round[0]))
            b = i;
    }
    std::vector<size_t> kept{0};
    const float tolerance = kCornerTolerance * extent;
    Simplify(round, 0, b, tolerance, kept);
    kept.push_back(b);
    Simplify(round, b, n, tolerance, kept);
    std::vector<InkPoint> corners;
    for (size_t i : kept)
        corners.push_back(round[i]);
    // Points where the outline hardly turns are no corners.
    bool removed = true;
    while (removed && corners.size() > 3) {
        removed = false;
        for (size_t i = 0; i < corners.size(); ++i) {
            const size_t m = corners.size();
            if (TurnAt(corners[(i + m - 1) % m], corners[i], corners[(i + 1) % m]) < kMinTurn) {
                corners.erase(corners.begin() + static_cast<std::ptrdiff_t>(i));
                removed = true;
                break;
            }
        }
    }
    return corners;
}

float MeanOffPolygon(std::span<const InkPoint> points, const std::vector<InkPoint>& corners) {
    float sum = 0;
    for (const InkPoint& p : points) {
        float best = 1e30f;
        for (size_t i = 0; i < corners.size(); ++i)
            best = std::min(best, ToSegment(p, corners[i], corners[(i + 1) % corners.size()]));
        sum += best;
    }
    return sum / static_cast<float>(points.size());
}

// Angles within kUprightSlack of a right angle's multiples become that multiple.
float Upright(float angle) noexcept {
    const float quarter = kPi / 2;
    const float nearest = std::round(angle / quarter) * quarter;
    return std::fabs(angle - nearest) <= kUprightSlack ? nearest : angle;
}

// The upright (or turned) rectangle of the four corners: its sides' turn from the
// corners' sides, its extent from theirs.
RecognisedShape AsRectangle(const std::vector<InkPoint>& corners) {
    float c4 = 0, s4 = 0;
    for (size_t i = 0; i < 4; ++i) {
        const InkPoint a = corners[i], b = corners[(i + 1) % 4];
        const float length = Distance(a, b), angle = std::atan2(b.y - a.y, b.x - a.x);
        c4 += length * std::cos(4 * angle);
        s4 += length * std::sin(4 * angle);
    }
    const float turn = Upright(std::atan2(s4, c4) / 4);
    const float c = std::cos(turn), s = std::sin(turn);
    std::vector<float> u, v;
    for (const InkPoint& p : corners) {
        u.push_back(p.x * c + p.y * s);
        v.push_back(-p.x * s + p.y * c);
    }
    std::sort(u.begin(), u.end());
    std::sort(v.begin(), v.end());
    const float left = (u[0] + u[1]) / 2, right = (u[2] + u[3]) / 2;
    const float top = (v[0] + v[1]) / 2, bottom = (v[2] + v[3]) / 2;
    auto back = [&](float pu, float pv) { return InkPoint{pu * c - pv * s, pu * s + pv * c}; };
    return RecognisedShape{
        ShapeKind::Rectangle,
        {back(left, top), back(right, top), back(right, bottom), back(left, bottom)},
        {},
        0};
}

bool RightAngled(const std::vector<InkPoint>& corners) noexcept {
    for (size_t i = 0; i < 4; ++i) {
        const float turn = TurnAt(corners[(i + 3) % 4], corners[i], corners[(i + 1) % 4]);
        if (std::fabs(turn - kPi / 2) > kRightAngleSlack)
            return false;
    }
    return true;
}

struct EllipseFit {
    EllipseShape ellipse;
    float meanOff = 1e30f;  // as a share of the radius
    float maxOff = 1e30f;
};

// Centre and axes from the loop's moments, the radii by least squares in the frame of
// the axes.
EllipseFit FitEllipse(std::span<const InkPoint> loop) {
    EllipseFit fit;
    const size_t n = loop.size() - 1;
    double cx = 0, cy = 0;
    for (size_t i = 0; i < n; ++i) {
        cx += loop[i].x;
        cy += loop[i].y;
    }
    cx /= static_cast<double>(n);
    cy /= static_cast<double>(n);
    double sxx = 0, syy = 0, sxy = 0;
    for (size_t i = 0; i < n; ++i) {
        const double dx = loop[i].x - cx, dy = loop[i].y - cy;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    const double spread = std::sqrt((sxx - syy) * (sxx - syy) + 4 * sxy * sxy);
    const double major = (sxx + syy + spread) / 2, minor = (sxx + syy - spread) / 2;
    float turn = 0;
    if (minor > 0 && std::sqrt(major / minor) >= kRoundRatio)
        turn = Upright(static_cast<float>(0.5 * std::atan2(2 * sxy, sxx - syy)));
    const double c = std::cos(turn), s = std::sin(turn);
    double u4 = 0, v4 = 0, u2v2 = 0, u2 = 0, v2 = 0;
    std::vector<std::pair<double, double>> frame;
    for (size_t i = 0; i < n; ++i) {
        const double dx = loop[i].x - cx, dy = loop[i].y - cy;
        const double u = dx * c + dy * s, v = -dx * s + dy * c;
        frame.emplace_back(u, v);
        u4 += u * u * u * u;
        v4 += v * v * v * v;
        u2v2 += u * u * v * v;
        u2 += u * u;
        v2 += v * v;
    }
    const double det = u4 * v4 - u2v2 * u2v2;
    if (std::fabs(det) < 1e-12)
        return fit;
    const double a = (u2 * v4 - v2 * u2v2) / det, b = (v2 * u4 - u2 * u2v2) / det;
    if (a <= 0 || b <= 0)
        return fit;
    fit.ellipse = EllipseShape{{static_cast<float>(cx), static_cast<float>(cy)},
                               static_cast<float>(1 / std::sqrt(a)),
                               static_cast<float>(1 / std::sqrt(b)),
                               turn};
    double sum = 0, most = 0;
    for (const auto& [u, v] : frame) {
        const double off = std::fabs(std::sqrt(a * u * u + b * v * v) - 1);
        sum += off;
        most = std::max(most, off);
    }
    fit.meanOff = static_cast<float>(sum / static_cast<double>(n));
    fit.maxOff = static_cast<float>(most);
    return fit;
}

std::optional<RecognisedShape> AsClosedFigure(std::span<const InkPoint> r, float extent) {
    // Closed when the end comes back near the start; a stroke that overshoots is cut
    // where it came nearest.
    const size_t from = r.size() * 65 / 100;
    size_t end = from;
    for (size_t i = from; i < r.size(); ++i) {
        if (Distance(r[i], r[0]) < Distance(r[end], r[0]))
            end = i;
    }
    if (Distance(r[end], r[0]) > kClosedGap * extent)
        return std::nullopt;
    std::vector<InkPoint> loop = Resample(r.subspan(0, end + 1), kSamples);
    if (loop.size() < kSamples)
        return std::nullopt;
    loop.back() = loop.front();

    const EllipseFit ellipse = FitEllipse(loop);
    const float ellipseOff =
        ellipse.meanOff * (std::fabs(ellipse.ellipse.rx) + std::fabs(ellipse.ellipse.ry)) / 2;
    const std::vector<InkPoint> corners = Corners(loop, extent);
    if (corners.size() == 3 || corners.size() == 4) {
        const float off = MeanOffPolygon(loop, corners);
        if (off <= kPolygonMeanOff * extent && off < ellipseOff) {
            if (corners.size() == 3)
                return RecognisedShape{ShapeKind::Triangle, corners, {}, 0};
            if (RightAngled(corners))
                return AsRectangle(corners);
        }
    }
    if (ellipse.meanOff <= kEllipseMeanOff && ellipse.maxOff <= kEllipseMaxOff)
        return RecognisedShape{ShapeKind::Ellipse, {}, ellipse.ellipse, 0};
    return std::nullopt;
}

}  // namespace

std::optional<RecognisedShape> RecogniseShape(std::span<const InkPoint> points) {
    std::vector<InkPoint> distinct;
    for (const InkPoint& p : points) {
        if (distinct.empty() || Distance(distinct.back(), p) > 0)
            distinct.push_back(p);
    }
    if (distinct.size() < 3 || Extent(distinct) < kMinFigureSize)
        return std::nullopt;
    const std::vector<InkPoint> r = Smoothed(Resample(distinct, kSamples));
    if (r.size() < kSamples)
        return std::nullopt;
    const float extent = Extent(r);
    if (auto line = AsLine(r, PathLength(r)))
        return line;
    if (auto arrow = AsArrow(r))
        return arrow;
    // Drawn head first: the same arrow the other way round.
    const std::vector<InkPoint> reversed(r.rbegin(), r.rend());
    if (auto arrow = AsArrow(reversed))
        return arrow;
    return AsClosedFigure(r, extent);
}

std::vector<InkPoint> ShapePoints(const RecognisedShape& shape, float spacing) {
    switch (shape.kind) {
        case ShapeKind::Line:
            return PolylinePoints(shape.vertices, false, spacing);
        case ShapeKind::Rectangle:
        case ShapeKind::Triangle:
            return PolylinePoints(shape.vertices, true, spacing);
        case ShapeKind::Ellipse:
            return EllipseOutline(shape.ellipse, spacing);
        case ShapeKind::Arrow:
            if (shape.vertices.size() < 2)
                return {};
            return ArrowOutline(shape.vertices[0], shape.vertices[1], shape.headLength, spacing);
    }
    return {};
}

}  // namespace tpt
