/*
 * Each trail is three strokes over the same points, painted widest first, and it passes through
 * three states: drawn by a pointer, held after End, then fading until Advance drops it. The
 * drawing map leads from a pointer to its trail's index, so any change in the order of trails must
 * renumber it. Paint shows trails that are not yet fading and BlendFading those that are; both
 * need the same now within a frame, or a trail crossing the limit could appear twice or not at
 * all.
 */
#include "tool/ink/LaserInk.h"

#include "common/Paint.h"

#include <algorithm>
#include <cmath>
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
// Margin in pixels around a trail, used both when Paint picks outlines and when Draw sizes the
// image.
constexpr float kReach = 3.0f;

// The pen's own alpha is discarded: 0xFF336699 gives a glow of 0x40336699 and a core of
// 0xE6FFFFFF.
uint32_t LayerColor(const LayerLook& look, uint32_t color) {
    const uint32_t rgb = look.white ? 0x00FFFFFFu : (color & 0x00FFFFFFu);
    return rgb | (look.alpha << 24);
}

// Only a is tested for being empty, which lets callers start from a default rectangle. A flat
// line, with just one extent at zero, still counts as an area.
InkRect Union(const InkRect& a, const InkRect& b) {
    if (a.w <= 0 && a.h <= 0)
        return b;
    const float right = std::max(a.x + a.w, b.x + b.w);
    const float bottom = std::max(a.y + a.h, b.y + b.h);
    const float x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    return {x, y, right - x, bottom - y};
}

}  // namespace

// Needs at least one layer, which Begin guarantees.
InkRect LaserInk::Trail::Reach() const {
    InkRect r = layers.front().Bounds();
    for (const Stroke& s : layers)
        r = Union(r, s.Bounds());
    return r;
}

InkRect LaserInk::Begin(PointerKey key, InkPoint at, uint32_t color, float penWidth, uint64_t now) {
    // Without this, the pointer's earlier trail would lose its map entry while having no end time,
    // and would never fade.
    End(key, now);
    Trail trail;
    for (const LayerLook& look : kLayers) {
        trail.layers.emplace_back(std::vector<InkPoint>{at}, LayerColor(look, color),
                                  std::max(1.0f, look.widthFactor * penWidth), false, false,
                                  StrokeProfile::Uniform);
    }
    trails.push_back(std::move(trail));
    // An index stays valid when the vector reallocates, where a pointer to the trail would not.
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
    // A pointer that draws nothing is ignored, so a second End does not postpone the fade.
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
    // For a trail ended at 5000, opacity is 1 up to 6000, 0.5 at 6250 and 0 from 6500. The test
    // also keeps the unsigned subtraction below from wrapping.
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
            // Reported before the trail is dropped, so that its last pixels get repainted too.
            areas.push_back(t.Reach());
            if (Opacity(*t.endedAt, now) <= 0.0f)
                continue;
        }
        moved[i] = kept.size();
        kept.push_back(std::move(t));
    }
    trails = std::move(kept);
    // If trail 0 of three goes, a pointer at index 2 now finds its trail at 1. The lookup cannot
    // fail, because a trail in this map has no end time and is therefore kept.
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
        // Ended at 5000 and asked at 5400, a trail waits 600 ms; at 5990 the remaining 10 ms are
        // raised to kFrameMs.
        const uint64_t wait = now >= fadeStart ? kFrameMs : std::max(kFrameMs, fadeStart - now);
        next = next ? std::min(*next, wait) : wait;
    }
    return next;
}

void LaserInk::Paint(Gdiplus::Graphics& graphics, const InkRect& area, uint64_t now) {
    Gdiplus::SolidBrush brush(ArgbColor(0));
    for (Trail& t : trails) {
        if (t.Fading(now))
            continue;  // blended from its image
        for (Stroke& s : t.layers) {
            if (std::unique_ptr<Gdiplus::GraphicsPath> outline = s.OutlineWithin(area, kReach)) {
                brush.SetColor(ArgbColor(s.Color()));
                graphics.FillPath(&brush, outline.get());
            }
        }
    }
}

std::unique_ptr<LaserInk::Image> LaserInk::Draw(Trail& trail) {
    const InkRect r = trail.Reach();
    auto image = std::make_unique<Image>();
    // Rounded outwards to whole pixels: a reach from 10.4 to 15.4 gives 7 to 19 with the margin.
    image->rect = RECT{static_cast<LONG>(std::floor(r.x - kReach)),
                       static_cast<LONG>(std::floor(r.y - kReach)),
                       static_cast<LONG>(std::ceil(r.x + r.w + kReach)),
                       static_cast<LONG>(std::ceil(r.y + r.h + kReach))};
    const int w = image->rect.right - image->rect.left;
    const int h = image->rect.bottom - image->rect.top;
    if (w <= 0 || h <= 0)
        return image;
    image->pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    Gdiplus::Bitmap bitmap(w, h, w * 4, PixelFormat32bppPARGB,
                           reinterpret_cast<BYTE*>(image->pixels.data()));
    Gdiplus::Graphics graphics(&bitmap);
    // Drawn as the window surface is painted, so that a blend at full opacity shows
    // what painting the trail there would.
    SetUpCanvasDrawing(graphics);
    // Strokes keep their canvas coordinates; the shift puts the rectangle's corner at the image's
    // first pixel.
    graphics.TranslateTransform(static_cast<float>(-image->rect.left),
                                static_cast<float>(-image->rect.top));
    Gdiplus::SolidBrush brush(ArgbColor(0));
    for (Stroke& s : trail.layers) {
        if (Gdiplus::GraphicsPath* outline = s.Outline()) {
            brush.SetColor(ArgbColor(s.Color()));
            graphics.FillPath(&brush, outline);
        }
    }
    // Drawing must have reached the pixel memory before the image is handed out.
    graphics.Flush(Gdiplus::FlushIntentionSync);
    return image;
}

void LaserInk::BlendFading(uint32_t* pixels, int width, int height, const RECT& clip,
                           uint64_t now) {
    const RECT surface{0, 0, width, height};
    for (Trail& t : trails) {
        if (!t.Fading(now))
            continue;
        // Opacity in 256ths, so 256 is full and 128 half; the last sliver of the fade rounds down
        // to 0 and is skipped.
        const uint32_t k = static_cast<uint32_t>(Opacity(*t.endedAt, now) * 256.0f);
        if (k == 0)
            continue;
        // The image can be kept because an ended trail is no longer in the drawing map, so Extend
        // cannot add points to it.
        if (!t.image)
            t.image = Draw(t);
        RECT r{};
        RECT within{};
        // Cutting to the surface as well keeps writes inside pixels even when clip or the trail
        // extends beyond it. An empty image fails here too.
        if (!::IntersectRect(&within, &clip, &surface) ||
            !::IntersectRect(&r, &within, &t.image->rect)) {
            continue;
        }
        const int imageWidth = t.image->rect.right - t.image->rect.left;
        for (LONG y = r.top; y < r.bottom; ++y) {
            uint32_t* dst = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
            // Subtracting the left edge lets src be indexed by canvas x, like dst: with left at 7,
            // src[7] is the row's first pixel.
            const uint32_t* src =
                t.image->pixels.data() +
                static_cast<size_t>(y - t.image->rect.top) * static_cast<size_t>(imageWidth) -
                t.image->rect.left;
            for (LONG x = r.left; x < r.right; ++x) {
                const uint32_t s = src[x];
                if (s == 0)
                    continue;
                // Source over: the trail's pixel scaled by the opacity.
                dst[x] = PremultipliedOver(ScalePremultiplied(s, k), dst[x]);
            }
        }
    }
}

// Fading trails count with their full reach until Advance drops them.
InkRect LaserInk::Bounds() const {
    InkRect r{};
    for (const Trail& t : trails)
        r = Union(r, t.Reach());
    return r;
}

}  // namespace tpt
