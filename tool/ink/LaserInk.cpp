#include "tool/ink/LaserInk.h"

#include "common/Paint.h"

#include <algorithm>
#include <memory>

namespace tpt {

namespace {

struct LayerLook {
    float widthFactor;
    uint32_t alpha;
    bool white;  // the core is white, the rest the pen colour
};
constexpr LayerLook kLayers[] = {
    {3.2f, 0x40, false},  // soft glow
    {1.0f, 0xFF, false},  // the line
    {0.4f, 0xE6, true},   // bright core
};
constexpr float kReach = 3.0f;

uint32_t LayerColor(const LayerLook& look, uint32_t color) {
    const uint32_t rgb = look.white ? 0x00FFFFFFu : (color & 0x00FFFFFFu);
    return rgb | (look.alpha << 24);
}

InkRect Union(const InkRect& a, const InkRect& b) {
    if (a.w <= 0 && a.h <= 0)
        return b;
    const float right = std::max(a.x + a.w, b.x + b.w);
    const float bottom = std::max(a.y + a.h, b.y + b.h);
    const float x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    return {x, y, right - x, bottom - y};
}

}  // namespace

InkRect LaserInk::Trail::Reach() const {
    InkRect r = layers.front().Bounds();
    for (const Stroke& s : layers)
        r = Union(r, s.Bounds());
    return r;
}

InkRect LaserInk::Begin(PointerKey key, InkPoint at, uint32_t color, float penWidth, uint64_t now) {
    End(key, now);
    Trail trail;
    for (const LayerLook& look : kLayers) {
        trail.layers.emplace_back(std::vector<InkPoint>{at}, LayerColor(look, color),
                                  std::max(1.0f, look.widthFactor * penWidth), false, false,
                                  StrokeProfile::Uniform);
    }
    trails.push_back(std::move(trail));
    drawing[key] = trails.size() - 1;
    return trails.back().Reach();
}

std::optional<InkRect> LaserInk::Extend(PointerKey key, InkPoint to) {
    auto it = drawing.find(key);
    if (it == drawing.end())
        return std::nullopt;
    InkRect changed{};
    for (Stroke& s : trails[it->second].layers)
        changed = Union(changed, s.AddPoint(to));
    return changed;
}

void LaserInk::End(PointerKey key, uint64_t now) {
    auto it = drawing.find(key);
    if (it == drawing.end())
        return;
    trails[it->second].endedAt = now;
    drawing.erase(it);
}

void LaserInk::EndAll(uint64_t now) {
    for (const auto& entry : drawing)
        trails[entry.second].endedAt = now;
    drawing.clear();
}

void LaserInk::Clear() noexcept {
    trails.clear();
    drawing.clear();
}

float LaserInk::Opacity(uint64_t endedAt, uint64_t now) noexcept {
    if (now < endedAt + kHoldMs)
        return 1.0f;
    const uint64_t into = now - endedAt - kHoldMs;
    if (into >= kFadeMs)
        return 0.0f;
    return 1.0f - static_cast<float>(into) / static_cast<float>(kFadeMs);
}

std::vector<InkRect> LaserInk::Advance(uint64_t now) {
    std::vector<InkRect> areas;
    std::vector<Trail> kept;
    kept.reserve(trails.size());
    std::map<size_t, size_t> moved;
    for (size_t i = 0; i < trails.size(); ++i) {
        Trail& t = trails[i];
        if (t.endedAt && now >= *t.endedAt + kHoldMs) {
            areas.push_back(t.Reach());
            if (Opacity(*t.endedAt, now) <= 0.0f)
                continue;
        }
        moved[i] = kept.size();
        kept.push_back(std::move(t));
    }
    trails = std::move(kept);
    for (auto& entry : drawing)
        entry.second = moved.at(entry.second);
    return areas;
}

std::optional<uint64_t> LaserInk::NextFrameIn(uint64_t now) const {
    std::optional<uint64_t> next;
    for (const Trail& t : trails) {
        if (!t.endedAt)
            continue;
        const uint64_t fadeStart = *t.endedAt + kHoldMs;
        const uint64_t wait = now >= fadeStart ? kFrameMs : std::max(kFrameMs, fadeStart - now);
        next = next ? std::min(*next, wait) : wait;
    }
    return next;
}

void LaserInk::Paint(Gdiplus::Graphics& graphics, const InkRect& area, uint64_t now) {
    Gdiplus::SolidBrush brush(ArgbColor(0));
    for (Trail& t : trails) {
        const float opacity = t.endedAt ? Opacity(*t.endedAt, now) : 1.0f;
        if (opacity <= 0.0f)
            continue;
        for (Stroke& s : t.layers) {
            std::unique_ptr<Gdiplus::GraphicsPath> outline = s.OutlineWithin(area, kReach);
            if (!outline)
                continue;
            const uint32_t alpha =
                static_cast<uint32_t>(static_cast<float>(s.Color() >> 24) * opacity + 0.5f);
            brush.SetColor(ArgbColor((s.Color() & 0x00FFFFFFu) | (alpha << 24)));
            graphics.FillPath(&brush, outline.get());
        }
    }
}

InkRect LaserInk::Bounds() const {
    InkRect r{};
    for (const Trail& t : trails)
        r = Union(r, t.Reach());
    return r;
}

}  // namespace tpt
