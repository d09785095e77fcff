#pragma once
// The canvas's finished ink, kept rendered between paints: premultiplied 32-bit
// pixels of the canvas's size in memory of its own, drawn with the settings the
// window surface is painted with, so that a copy from it equals drawing the same
// strokes on the surface.

#include "common/Paint.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tpt {

class InkLayer {
  public:
    InkLayer();
    ~InkLayer();
    InkLayer(const InkLayer&) = delete;
    InkLayer& operator=(const InkLayer&) = delete;

    // Keeps the pixels when the size is unchanged, else makes new ones (contents then
    // undefined). False, with no pixels, when memory or GDI+ fails.
    bool Resize(int width, int height);
    int Width() const noexcept { return width_; }
    int Height() const noexcept { return height_; }
    size_t Bytes() const noexcept { return pixels_.size() * sizeof(uint32_t); }

    // Sets the pixels of area (clipped to the layer) to a premultiplied value.
    void Fill(const RECT& area, uint32_t premultiplied) noexcept;
    // A graphics that draws into area only: source-over, anti-aliased, half-pixel
    // offset, as the window surface is painted. Null without pixels.
    std::unique_ptr<Gdiplus::Graphics> Draw(const RECT& area);
    // Copies area (clipped to the layer) into pixels of the same layout and size.
    void CopyTo(void* target, const RECT& area) const noexcept;

  private:
    RECT Clip(const RECT& area) const noexcept;

    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> pixels_;
    std::unique_ptr<Gdiplus::Bitmap> bitmap_;
};

}  // namespace tpt
