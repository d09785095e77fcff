/*
 * Holds a block of premultiplied pixels and a GDI+ bitmap that draws straight into the same
 * memory. Resize must succeed before there is anything to draw on; after that Draw and Fill change
 * the pixels and CopyTo hands them on. Each of these three passes its area through Clip, which
 * keeps row and column arithmetic inside the block. Until Resize succeeds the size stays 0 x 0, so
 * Fill and CopyTo do nothing.
 */
#include "tool/ink/InkLayer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/Paint.h"

namespace tpt {

InkLayer::InkLayer() = default;

InkLayer::~InkLayer() {
    bitmap_.reset();  // before the pixels it draws into
}

bool InkLayer::Resize(int width, int height) {
    if (width == width_ && height == height_ && bitmap_)
        return true;
    // The bitmap goes before the memory it points into, and the old block is freed before the new
    // one is requested, so the two never coexist.
    bitmap_.reset();
    pixels_.clear();
    pixels_.shrink_to_fit();
    width_ = height_ = 0;
    if (width <= 0 || height <= 0)
        return false;
    try {
        pixels_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        bitmap_ = std::make_unique<Gdiplus::Bitmap>(width, height, width * 4, PixelFormat32bppPARGB,
                                                    reinterpret_cast<BYTE*>(pixels_.data()));
    } catch (const std::bad_alloc&) {
        bitmap_.reset();
    }
    // GDI+ reports a failed construction through its status rather than an exception, so both ways
    // of failing end here.
    if (!bitmap_ || bitmap_->GetLastStatus() != Gdiplus::Ok) {
        bitmap_.reset();
        pixels_.clear();
        pixels_.shrink_to_fit();
        return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

RECT InkLayer::Clip(const RECT& area) const noexcept {
    RECT r{std::max(0L, static_cast<LONG>(area.left)), std::max(0L, static_cast<LONG>(area.top)),
           std::min(static_cast<LONG>(width_), static_cast<LONG>(area.right)),
           std::min(static_cast<LONG>(height_), static_cast<LONG>(area.bottom))};
    // An area wholly outside becomes empty instead of reversed: on a layer 100 wide, 150..200
    // first gives left 150 and right 100, then right 150.
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

void InkLayer::Fill(const RECT& area, uint32_t premultiplied) noexcept {
    const RECT r = Clip(area);
    for (LONG y = r.top; y < r.bottom; ++y) {
        uint32_t* row = pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
        std::fill(row + r.left, row + r.right, premultiplied);
    }
}

// The graphics draws into this layer's bitmap, so it must be gone before Resize replaces that
// bitmap.
std::unique_ptr<Gdiplus::Graphics> InkLayer::Draw(const RECT& area) {
    if (!bitmap_)
        return nullptr;
    const RECT r = Clip(area);
    auto graphics = std::make_unique<Gdiplus::Graphics>(bitmap_.get());
    if (graphics->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    SetUpCanvasDrawing(*graphics);
    graphics->SetClip(Gdiplus::Rect(r.left, r.top, r.right - r.left, r.bottom - r.top),
                      Gdiplus::CombineModeReplace);
    return graphics;
}

void InkLayer::CopyTo(void* target, const RECT& area) const noexcept {
    const RECT r = Clip(area);
    if (r.right <= r.left)
        return;
    const size_t count = static_cast<size_t>(r.right - r.left) * sizeof(uint32_t);
    for (LONG y = r.top; y < r.bottom; ++y) {
        // One offset serves both sides, so target must have rows of exactly Width() pixels. The
        // copy overwrites and does not blend.
        const size_t offset =
            static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(r.left);
        std::memcpy(static_cast<uint32_t*>(target) + offset, pixels_.data() + offset, count);
    }
}

}  // namespace tpt
