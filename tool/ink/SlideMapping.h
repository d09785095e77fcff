#pragma once
// Where the slide lies on the canvas. Ink is kept in slide units, so that a
// stroke stays on the same place of the slide when the show's window changes
// size or monitor; the canvas maps them to its pixels as it draws. Slide units
// put the slide's top-left corner at 0, 0 and make it kSlideUnits units high.
// A canvas with no slide placed on it maps units one to one to its pixels.

#include "tool/ink/InkGeometry.h"

namespace tpt {

inline constexpr float kSlideUnits = 1080.0f;

struct SlideMapping {
    float left = 0;  // the slide's top-left corner on the canvas, pixels
    float top = 0;
    float scale = 1;  // pixels per slide unit

    InkPoint ToCanvas(InkPoint p) const noexcept { return {left + p.x * scale, top + p.y * scale}; }
    InkPoint ToSlide(float px, float py) const noexcept {
        return {(px - left) / scale, (py - top) / scale};
    }
    InkRect ToCanvas(const InkRect& r) const noexcept {
        return {left + r.x * scale, top + r.y * scale, r.w * scale, r.h * scale};
    }
    InkRect ToSlide(const InkRect& r) const noexcept {
        return {(r.x - left) / scale, (r.y - top) / scale, r.w / scale, r.h / scale};
    }
    float ToSlide(float pixels) const noexcept { return pixels / scale; }

    friend bool operator==(const SlideMapping&, const SlideMapping&) = default;
};

// The slide of the given aspect (width / height) as the presentation programs
// show it in a window: the largest centred rectangle of that aspect, with bars
// above and below or left and right. The whole window when the aspect is not
// known (0) or the window is empty.
InkRect SlideRectInWindow(float aspect, float windowWidth, float windowHeight) noexcept;

// The mapping that puts the slide at rect (canvas pixels).
SlideMapping MappingForSlide(const InkRect& rect) noexcept;

}  // namespace tpt
