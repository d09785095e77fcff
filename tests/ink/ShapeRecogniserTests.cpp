// The smart pen's recogniser on strokes drawn as a hand draws them: the figures
// with a wavering, jittered line, drawn from various starts and in both directions,
// and strokes that must stay as they are (scribbles, handwriting, open curves).
// The jitter comes from fixed seeds: every run sees the same strokes.
#include "tool/ink/ShapeRecogniser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace tpt {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Uniform in [-1, 1] from a fixed seed.
class Jitter {
  public:
    explicit Jitter(uint32_t seed) : state(seed) {}
    float Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>((state >> 8) & 0xFFFF) / 32767.5f - 1.0f;
    }

  private:
    uint32_t state;
};

// A hand's stroke along f(t), t from 0 to 1, sampled every few units: a slow waver
// of amplitude wave (three swings along the stroke) and a jitter of amplitude jitter
// on every sample.
// Which of the hands draws: the seeds of every stroke are moved by it.
uint32_t gVariant = 0;

std::vector<InkPoint> Hand(const std::function<InkPoint(float)>& f, uint32_t seed, float wave,
                           float jitter, size_t samples = 240) {
    Jitter j(seed + 7919u * gVariant);
    const float phase = j.Next() * kPi;
    std::vector<InkPoint> points;
    for (size_t i = 0; i < samples; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(samples - 1);
        const InkPoint p = f(t);
        const float w = wave * std::sin(6 * kPi * t + phase);
        points.push_back({p.x + w + jitter * j.Next(), p.y + w * 0.7f + jitter * j.Next()});
    }
    return points;
}

// Round an ellipse from angle start (radians), on by overshoot beyond a full turn,
// in either direction.
std::function<InkPoint(float)> Ellipse(InkPoint c, float rx, float ry, float start,
                                       float overshoot = 0.15f, bool backwards = false,
                                       float turn = 0) {
    return [=](float t) {
        const float a = start + (backwards ? -1 : 1) * t * (2 * kPi + overshoot);
        const float u = rx * std::cos(a), v = ry * std::sin(a);
        return InkPoint{c.x + u * std::cos(turn) - v * std::sin(turn),
                        c.y + u * std::sin(turn) + v * std::cos(turn)};
    };
}

// Along the polyline through the vertices (closed: back to the first and on a
// little), t from 0 to 1 by length.
std::function<InkPoint(float)> Polyline(std::vector<InkPoint> v, bool closed,
                                        float overshoot = 0.03f) {
    if (closed) {
        v.push_back(v[0]);
        const InkPoint a = v[0], b = v[1];
        v.push_back({a.x + (b.x - a.x) * overshoot * 4, a.y + (b.y - a.y) * overshoot * 4});
    }
    std::vector<float> at{0};
    for (size_t i = 1; i < v.size(); ++i)
        at.push_back(at.back() + std::hypot(v[i].x - v[i - 1].x, v[i].y - v[i - 1].y));
    return [=](float t) {
        const float d = t * at.back();
        size_t i = 1;
        while (i + 1 < at.size() && at[i] < d)
            ++i;
        const float s = at[i] > at[i - 1] ? (d - at[i - 1]) / (at[i] - at[i - 1]) : 0;
        return InkPoint{v[i - 1].x + (v[i].x - v[i - 1].x) * s,
                        v[i - 1].y + (v[i].y - v[i - 1].y) * s};
    };
}

// An arrow drawn in one stroke: the shaft, then one barb out and back, then the
// other (or the head as a closed triangle); head first when reversed.
std::vector<InkPoint> ArrowVertices(InkPoint tail, InkPoint tip, float head, bool closedHead) {
    const float length = std::hypot(tip.x - tail.x, tip.y - tail.y);
    const float bx = (tail.x - tip.x) / length, by = (tail.y - tip.y) / length;
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    const InkPoint left{tip.x + head * (bx * c - by * s), tip.y + head * (bx * s + by * c)};
    const InkPoint right{tip.x + head * (bx * c + by * s), tip.y + head * (-bx * s + by * c)};
    if (closedHead)
        return {tail, tip, left, right, tip};
    return {tail, tip, left, tip, right};
}

std::vector<InkPoint> Reversed(std::vector<InkPoint> v) {
    return {v.rbegin(), v.rend()};
}

// Handwriting: a run of loops like a cursive "ellell", left to right.
std::function<InkPoint(float)> Cursive(InkPoint start, float width, float height, int loops) {
    return [=](float t) {
        const float a = t * 2 * kPi * static_cast<float>(loops);
        return InkPoint{start.x + width * t - 0.25f * height * std::sin(a),
                        start.y - height * 0.5f * (1 - std::cos(a))};
    };
}

// A scribble: a random walk of long strokes back and forth.
std::vector<InkPoint> Scribble(uint32_t seed, InkPoint at, float size) {
    Jitter j(seed);
    std::vector<InkPoint> v{at};
    for (int i = 0; i < 14; ++i)
        v.push_back({at.x + size * j.Next(), at.y + size * 0.6f * j.Next()});
    return v;
}

struct Expected {
    std::optional<ShapeKind> kind;
    std::function<void(const RecognisedShape&)> check;  // more about the figure
};

float Distance(InkPoint a, InkPoint b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// Each true corner has a recognised corner near it.
std::function<void(const RecognisedShape&)> CornersNear(std::vector<InkPoint> truth, float within) {
    return [=](const RecognisedShape& s) {
        ASSERT_EQ(s.vertices.size(), truth.size());
        for (const InkPoint& t : truth) {
            float best = 1e9f;
            for (const InkPoint& v : s.vertices)
                best = std::min(best, Distance(t, v));
            EXPECT_LT(best, within) << "corner " << t.x << "," << t.y;
        }
    };
}

std::function<void(const RecognisedShape&)> EllipseNear(InkPoint c, float width, float height,
                                                        float turn = 0) {
    return [=](const RecognisedShape& s) {
        const EllipseShape& e = s.ellipse;
        EXPECT_LT(Distance(e.centre, c), 0.06f * std::max(width, height));
        // The axes: the turned one's by its angle, else its extents across and down.
        const float ca = std::cos(e.angle), sa = std::sin(e.angle);
        const float across = 2 * std::hypot(e.rx * ca, e.ry * sa);
        const float down = 2 * std::hypot(e.rx * sa, e.ry * ca);
        if (turn == 0) {
            EXPECT_NEAR(across, width, 0.08f * width) << "across";
            EXPECT_NEAR(down, height, 0.08f * height) << "down";
        } else {
            float angle = std::fmod(e.angle - turn + 2 * kPi, kPi);
            if (angle > kPi / 2)
                angle -= kPi;
            EXPECT_NEAR(angle, 0, 0.1f) << "its axis turned with the drawn one";
            EXPECT_NEAR(2 * e.rx, width, 0.08f * width);
            EXPECT_NEAR(2 * e.ry, height, 0.08f * height);
        }
    };
}

std::function<void(const RecognisedShape&)> EndsNear(InkPoint a, InkPoint b, float within) {
    return [=](const RecognisedShape& s) {
        ASSERT_EQ(s.vertices.size(), 2u);
        EXPECT_LT(Distance(s.vertices[0], a), within) << "the start (an arrow's tail)";
        EXPECT_LT(Distance(s.vertices[1], b), within) << "the end (an arrow's tip)";
    };
}

struct Drawn {
    std::string name;
    std::vector<InkPoint> points;
    Expected expected;
};

std::vector<Drawn> Table(uint32_t variant) {
    const InkPoint c{500, 400};
    const std::vector<InkPoint> wide{{300, 300}, {700, 300}, {700, 500}, {300, 500}};
    const std::vector<InkPoint> tall{{420, 200}, {580, 200}, {580, 600}, {420, 600}};
    const std::vector<InkPoint> triangle{{300, 550}, {500, 220}, {720, 560}};
    const std::vector<InkPoint> flatTriangle{{260, 500}, {740, 470}, {520, 380}};
    gVariant = variant;
    std::vector<Drawn> t;
    // Circles: from any start, either way round, overshooting or falling short.
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        const float start = static_cast<float>(seed) * 1.3f;
        t.push_back(
            {"circle " + std::to_string(seed),
             Hand(Ellipse(c, 150, 150, start, seed % 2 ? 0.3f : -0.15f, seed > 2), seed, 5, 2.5f),
             {ShapeKind::Ellipse, EllipseNear(c, 300, 300)}});
    }
    t.push_back({"small circle",
                 Hand(Ellipse(c, 30, 30, 0.4f), 5, 1, 0.8f),
                 {ShapeKind::Ellipse, EllipseNear(c, 60, 60)}});
    // Ellipses lying and standing: each keeps its orientation.
    t.push_back({"wide ellipse",
                 Hand(Ellipse(c, 220, 110, 2.0f), 6, 5, 2.5f),
                 {ShapeKind::Ellipse, EllipseNear(c, 440, 220)}});
    t.push_back({"tall ellipse",
                 Hand(Ellipse(c, 90, 200, 4.0f, 0.2f, true), 7, 5, 2.5f),
                 {ShapeKind::Ellipse, EllipseNear(c, 180, 400)}});
    t.push_back({"flat ellipse",
                 Hand(Ellipse(c, 250, 70, 0.5f), 8, 3, 2),
                 {ShapeKind::Ellipse, EllipseNear(c, 500, 140)}});
    t.push_back({"slanted ellipse",
                 Hand(Ellipse(c, 200, 90, 1.0f, 0.2f, false, 0.6f), 9, 4, 2.5f),
                 {ShapeKind::Ellipse, EllipseNear(c, 400, 180, 0.6f)}});
    // Rectangles from any corner, either way round.
    t.push_back({"wide rectangle",
                 Hand(Polyline(wide, true), 10, 4, 2),
                 {ShapeKind::Rectangle, CornersNear(wide, 25)}});
    t.push_back({"tall rectangle backwards",
                 Hand(Polyline(Reversed(tall), true), 11, 4, 2),
                 {ShapeKind::Rectangle, CornersNear(tall, 25)}});
    t.push_back({"rectangle from its third corner",
                 Hand(Polyline({wide[2], wide[3], wide[0], wide[1]}, true, 0), 12, 3, 2),
                 {ShapeKind::Rectangle, CornersNear(wide, 25)}});
    t.push_back({"square",
                 Hand(Polyline({{400, 300}, {600, 300}, {600, 500}, {400, 500}}, true), 13, 3, 2),
                 {ShapeKind::Rectangle,
                  CornersNear({{400, 300}, {600, 300}, {600, 500}, {400, 500}}, 20)}});
    // Triangles.
    t.push_back({"triangle",
                 Hand(Polyline(triangle, true), 14, 4, 2),
                 {ShapeKind::Triangle, CornersNear(triangle, 25)}});
    t.push_back({"flat triangle backwards",
                 Hand(Polyline(Reversed(flatTriangle), true), 15, 3, 2),
                 {ShapeKind::Triangle, CornersNear(flatTriangle, 25)}});
    // Lines, any way.
    t.push_back({"line",
                 Hand(Polyline({{200, 400}, {800, 420}}, false), 16, 4, 2),
                 {ShapeKind::Line, EndsNear({200, 400}, {800, 420}, 15)}});
    t.push_back({"steep line upwards",
                 Hand(Polyline({{500, 700}, {560, 150}}, false), 17, 4, 2, 120),
                 {ShapeKind::Line, EndsNear({500, 700}, {560, 150}, 15)}});
    // Arrows: the head where it was drawn, whether drawn last or first.
    const InkPoint tail{200, 600}, tip{700, 300};
    t.push_back({"arrow",
                 Hand(Polyline(ArrowVertices(tail, tip, 70, false), false), 18, 2, 1.5f),
                 {ShapeKind::Arrow, EndsNear(tail, tip, 15)}});
    t.push_back({"arrow with a closed head",
                 Hand(Polyline(ArrowVertices(tail, tip, 70, true), false), 19, 2, 1.5f),
                 {ShapeKind::Arrow, EndsNear(tail, tip, 15)}});
    t.push_back({"arrow drawn head first",
                 Hand(Polyline(Reversed(ArrowVertices({800, 500}, {250, 450}, 60, false)), false),
                      20, 2, 1.5f),
                 {ShapeKind::Arrow, EndsNear({800, 500}, {250, 450}, 15)}});
    // Strokes that stay as they are.
    for (uint32_t seed = 21; seed <= 24; ++seed)
        t.push_back({"scribble " + std::to_string(seed),
                     Hand(Polyline(Scribble(seed, c, 200), false), seed, 2, 2),
                     {std::nullopt, nullptr}});
    t.push_back({"handwritten word",
                 Hand(Cursive({200, 500}, 500, 120, 6), 25, 2, 1.5f, 400),
                 {std::nullopt, nullptr}});
    t.push_back({"short handwritten word",
                 Hand(Cursive({300, 500}, 160, 90, 2), 26, 1, 1, 160),
                 {std::nullopt, nullptr}});
    t.push_back(
        {"open arc", Hand(Ellipse(c, 150, 150, 0.5f, -2.2f), 27, 3, 2), {std::nullopt, nullptr}});
    t.push_back({"zigzag",
                 Hand(Polyline({{200, 500}, {300, 300}, {400, 500}, {500, 300}, {600, 500}}, false),
                      28, 2, 2),
                 {std::nullopt, nullptr}});
    t.push_back({"check mark",
                 Hand(Polyline({{300, 400}, {380, 500}, {600, 200}}, false), 29, 2, 1.5f),
                 {std::nullopt, nullptr}});
    t.push_back({"spiral",
                 Hand(
                     [&](float s) {
                         const float a = s * 5 * kPi, r = 40 + 160 * s;
                         return InkPoint{c.x + r * std::cos(a), c.y + r * std::sin(a)};
                     },
                     30, 2, 1.5f),
                 {std::nullopt, nullptr}});
    t.push_back({"dot", {{500, 500}, {501, 500}, {501, 501}}, {std::nullopt, nullptr}});
    t.push_back(
        {"tiny circle", Hand(Ellipse(c, 6, 6, 0), 31, 0, 0.3f, 40), {std::nullopt, nullptr}});
    return t;
}

const char* KindName(std::optional<ShapeKind> kind) {
    if (!kind)
        return "none";
    switch (*kind) {
        case ShapeKind::Line:
            return "line";
        case ShapeKind::Rectangle:
            return "rectangle";
        case ShapeKind::Ellipse:
            return "ellipse";
        case ShapeKind::Triangle:
            return "triangle";
        case ShapeKind::Arrow:
            return "arrow";
    }
    return "?";
}

// Each drawing twenty times, each time with a hand of its own.
TEST(ShapeRecogniser, TellsTheFiguresAndLeavesTheRest) {
    for (uint32_t variant = 0; variant < 20; ++variant) {
        for (const Drawn& d : Table(variant)) {
            SCOPED_TRACE(d.name + " variant " + std::to_string(variant));
            const std::optional<RecognisedShape> shape = RecogniseShape(d.points);
            const std::optional<ShapeKind> kind =
                shape ? std::optional<ShapeKind>(shape->kind) : std::nullopt;
            EXPECT_STREQ(KindName(kind), KindName(d.expected.kind));
            if (shape && kind == d.expected.kind && d.expected.check)
                d.expected.check(*shape);
        }
    }
}

// The figure's outline as points close together, on the figure.
TEST(ShapeRecogniser, ShapePointsRunAlongTheFigure) {
    for (const Drawn& d : Table(0)) {
        if (!d.expected.kind)
            continue;
        SCOPED_TRACE(d.name);
        const std::optional<RecognisedShape> shape = RecogniseShape(d.points);
        ASSERT_TRUE(shape);
        const std::vector<InkPoint> points = ShapePoints(*shape, 3);
        ASSERT_GT(points.size(), 10u);
        for (size_t i = 1; i < points.size(); ++i)
            EXPECT_LE(Distance(points[i - 1], points[i]), 3.001f) << i;
        if (shape->kind == ShapeKind::Ellipse) {
            const EllipseShape& e = shape->ellipse;
            for (const InkPoint& p : points) {
                const float dx = p.x - e.centre.x, dy = p.y - e.centre.y;
                const float u = dx * std::cos(e.angle) + dy * std::sin(e.angle);
                const float v = -dx * std::sin(e.angle) + dy * std::cos(e.angle);
                EXPECT_NEAR(u * u / (e.rx * e.rx) + v * v / (e.ry * e.ry), 1, 1e-3f);
            }
        }
    }
}

}  // namespace
}  // namespace tpt
