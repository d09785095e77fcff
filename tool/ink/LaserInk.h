#pragma once
// Laser pointer trails: a bright line with a soft glow that follows a pointer,
// stays a moment after the pointer lifts and then fades out. Trails are never
// stored with the page's ink. Time is in milliseconds of the canvas's clock.

#include "tool/ink/InkGeometry.h"
#include "tool/ink/PointerKey.h"
#include "tool/ink/Stroke.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace Gdiplus {
class Graphics;
}

namespace tpt {

class LaserInk {
  public:
    static constexpr uint64_t kHoldMs = 1000;  // after the pointer lifts
    static constexpr uint64_t kFadeMs = 500;
    static constexpr uint64_t kFrameMs = 16;

    // A new trail for the pointer (ending the one it may still have).
    InkRect Begin(PointerKey key, InkPoint at, uint32_t color, float penWidth, uint64_t now);
    // The area that changed; nothing when the pointer draws no trail.
    std::optional<InkRect> Extend(PointerKey key, InkPoint to);
    bool Drawing(PointerKey key) const { return drawing.count(key) != 0; }
    void End(PointerKey key, uint64_t now);
    void EndAll(uint64_t now);
    void Clear() noexcept;

    // Forgets the trails that have faded out. The areas to repaint, one per trail
    // that is fading or went; none when no pixel changes.
    std::vector<InkRect> Advance(uint64_t now);
    // Milliseconds until Advance has something to do (at least kFrameMs while a
    // trail fades); nothing while every trail is still drawn or there is none.
    std::optional<uint64_t> NextFrameIn(uint64_t now) const;
    // Opacity 0..1 of a trail that ended at endedAt.
    static float Opacity(uint64_t endedAt, uint64_t now) noexcept;

    // The trails still drawn or waiting to fade that reach into area.
    void Paint(Gdiplus::Graphics& graphics, const InkRect& area, uint64_t now);
    // The fading trails over clip of premultiplied 32-bit pixels (width x height, rows
    // top-down), at their opacity now. A fading trail is drawn once into an image of
    // its own and only blended from then on: a fade frame costs no path filling.
    void BlendFading(uint32_t* pixels, int width, int height, const RECT& clip, uint64_t now);
    size_t Count() const noexcept { return trails.size(); }
    // The union of every trail's reach; empty extent without trails.
    InkRect Bounds() const;

  private:
    // Premultiplied pixels of a trail at full opacity, over rect (canvas pixels).
    struct Image {
        RECT rect{0, 0, 0, 0};
        std::vector<uint32_t> pixels;
    };
    struct Trail {
        std::vector<Stroke> layers;  // glow, line, bright core: painted in this order
        std::optional<uint64_t> endedAt;
        std::unique_ptr<Image> image;  // made at its first fading frame
        InkRect Reach() const;
        bool Fading(uint64_t now) const { return endedAt && now >= *endedAt + kHoldMs; }
    };
    static std::unique_ptr<Image> Draw(Trail& trail);

    std::vector<Trail> trails;
    std::map<PointerKey, size_t> drawing;  // pointer to its trail's index
};

}  // namespace tpt
