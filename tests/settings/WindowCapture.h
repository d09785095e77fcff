#pragma once
// What the screen shows of a window, as a GDI+ bitmap, and PNG screenshots.

#include <windows.h>

#include <memory>
#include <string>

#include "common/Paint.h"

namespace tpt::test {

// Copies what the screen shows of a window into a GDI+ bitmap.
std::unique_ptr<Gdiplus::Bitmap> CaptureWindow(HWND window);
// Saves as build/screenshots/<name>.png; true when written.
bool SavePng(Gdiplus::Bitmap& bitmap, const std::wstring& name);

}  // namespace tpt::test
