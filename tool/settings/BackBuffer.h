#pragma once
// An off-screen bitmap selected into a memory DC, kept between paints while
// the size stays the same.

#include <windows.h>

#include "common/WinHandles.h"

namespace tpt {

class BackBuffer {
  public:
    BackBuffer() = default;
    ~BackBuffer() { Release(); }
    BackBuffer(const BackBuffer&) = delete;
    BackBuffer& operator=(const BackBuffer&) = delete;

    // Reuses the buffer when it has this size, else makes one compatible with
    // `dc`. False (and no buffer) when the bitmap cannot be created.
    bool Ensure(HDC dc, int width, int height) noexcept;
    void Release() noexcept;

    HDC dc() const noexcept { return dc_.get(); }
    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }

  private:
    UniqueMemoryDc dc_;
    UniqueBitmap bitmap_;
    HGDIOBJ previousBitmap_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace tpt
