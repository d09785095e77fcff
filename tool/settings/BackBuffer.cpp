/*
 * Keeps a memory DC and its bitmap as one unit, rebuilt when the requested size differs from the
 * stored one.
 */
#include "tool/settings/BackBuffer.h"

namespace tpt {

bool BackBuffer::Ensure(HDC dc, int width, int height) noexcept {
    if (dc_ && width_ == width && height_ == height)
        return true;
    Release();
    dc_.reset(::CreateCompatibleDC(dc));
    if (!dc_)
        return false;
    // Made from the passed DC, not from dc_: a new memory DC holds a monochrome bitmap, so one
    // compatible with it would lose the colours.
    bitmap_.reset(::CreateCompatibleBitmap(dc, width, height));
    if (!bitmap_) {
        dc_.reset();
        return false;
    }
    previousBitmap_ = ::SelectObject(dc_.get(), bitmap_.get());
    width_ = width;
    height_ = height;
    return true;
}

void BackBuffer::Release() noexcept {
    // The bitmap must leave the DC before either is deleted.
    if (dc_ && previousBitmap_)
        ::SelectObject(dc_.get(), previousBitmap_);
    previousBitmap_ = nullptr;
    dc_.reset();
    bitmap_.reset();
    width_ = 0;
    height_ = 0;
}

}  // namespace tpt
