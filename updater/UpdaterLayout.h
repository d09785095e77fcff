#pragma once
// Fixed geometry of the updater window and the arithmetic behind what it
// shows; free of window handles so it is tested directly.

#include <windows.h>

#include <cstdint>
#include <string>

#include "updater/UpdaterState.h"

namespace tpt {

constexpr int kUpdaterWidth = 460;
constexpr int kUpdaterHeight = 276;
constexpr int kTitleBarHeight = 46;
constexpr int kProgressTrackWidth = 392;
constexpr int kUnknownSizeFill = 137;

enum HitCode : int32_t { HitNone = 0, HitClose = 1, HitPrimary = 2, HitSkip = 3 };

constexpr RECT kCloseBoxRect{412, 4, 456, 46};
constexpr RECT kPrimaryButtonRect{330, 212, 426, 250};
constexpr RECT kSkipButtonRect{222, 212, 318, 250};
constexpr RECT kProgressTrackRect{34, 132, 426, 142};

// PtInRect rules: left and top inclusive, right and bottom exclusive.
constexpr bool RectContains(const RECT& r, int x, int y) noexcept {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

int HitAt(int x, int y, UpdatePhase phase) noexcept;
// The area a hit code repaints, grown by 4 pixels; empty for HitNone.
RECT HitInvalidateRect(int code) noexcept;

std::wstring FormatSize(uint64_t bytes);
// Width of the progress fill in pixels; 0 means no fill is drawn.
int ProgressFillWidth(const UpdateStatus& status) noexcept;
std::wstring StatusLineText(const UpdateStatus& status);
std::wstring InstalledVersionText(const UpdateStatus& status);
std::wstring AvailableVersionText(const UpdateStatus& status);

}  // namespace tpt
