#pragma once
// The eraser's outline on the canvas: where it is, whether it shows, its size (a
// rounded rectangle from the tool's size, or the square that follows a palm), and how
// far it has travelled since it last erased. One for the canvas, whichever pointers
// erase.

#include "tool/ink/InkGeometry.h"

namespace Gdiplus {
class Graphics;
}

namespace tpt {

class EraserOutline {
  public:
    // How far the outline's pixels reach beyond it: its border is a 2 px pen.
    static constexpr float kReach = 4.0f;

    // toolSize: the eraser tool's size, canvas pixels.
    float HalfWidth(float toolSize) const noexcept {
        return side > 0 ? side / 2 : 0.78f * toolSize;
    }
    float HalfHeight(float toolSize) const noexcept {
        return side > 0 ? side / 2 : 0.52f * toolSize;
    }
    // The outline's rectangle, its border's reach not included.
    InkRect Area(float toolSize) const noexcept;
    void Paint(Gdiplus::Graphics& graphics, float toolSize) const;

    // True, taking at as where it last erased, when the eraser has come far enough
    // from there to erase again (always at the start of a drag).
    bool Travelled(InkPoint at, float toolSize) noexcept;
    // A drag starts: the next Travelled erases wherever it is.
    void RestartTravel() noexcept { hasLastErase = false; }

    InkPoint at;
    bool visible = false;
    // The side of a square eraser that follows a palm; 0 for the tool's eraser.
    float side = 0;

  private:
    InkPoint lastErase;
    bool hasLastErase = false;
};

}  // namespace tpt
