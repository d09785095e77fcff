#pragma once
// The application icon of the executable: the tray icon's design in the
// default theme colour, its white mark tapering to points at both ends.

#include <memory>

#include "common/Paint.h"

namespace tpt {

inline constexpr int kAppIconSizes[] = {16, 20, 24, 32, 40, 48, 64, 96, 128, 256};

// A size x size 32-bit ARGB bitmap; null when GDI+ cannot make it.
std::unique_ptr<Gdiplus::Bitmap> DrawAppIconBitmap(int size);

}  // namespace tpt
