/*
 * Checks page bars on screen pixel by pixel against a bar drawn in this process. ReferencePageBar
 * keeps one bar off screen and sets it to the wanted page and count; BarDifference captures the
 * real window, blends the reference pixels over the sampled background and counts mismatches.
 * LabelDifference narrows that to the owner-drawn button, and the two label checks require every
 * given window to stay within kLabelTolerance.
 */
#include "PageLabels.h"

#include <algorithm>
#include <cstdlib>

#include "ToolHarness.h"
#include "support/Screenshot.h"
#include "tool/layered/LayeredWindow.h"

namespace tpt::test {
namespace {

constexpr wchar_t kReferenceBarClass[] = L"TptE2EReferenceBar";

int Channel(uint32_t argb, int shift) {
    return static_cast<int>((argb >> shift) & 0xFF);
}

}  // namespace

ReferencePageBar::ReferencePageBar(int monitorHeight, int dpi) {
    ok_ = RegisterOverlayClass(::GetModuleHandleW(nullptr), kReferenceBarClass) &&
          bar_.Create(0, 0, 100, 100, kReferenceBarClass);
    bar_.Layout(monitorHeight, dpi);
    bar_.MoveTo(-5000, -5000);
    bar_.Show(true);
}

// Returns the shared bar_, not a snapshot, so a later Drawn or DrawnBoard call changes what an
// earlier result refers to.
const PageBar& ReferencePageBar::Drawn(int page, int count) {
    bar_.SetPage(page, count);
    return bar_;
}

const PageBar& ReferencePageBar::DrawnBoard(int page, int count) {
    bar_.SetBoardPage(page, count);
    return bar_;
}

int BarDifference(HWND barWindow, const PageBar& reference, const RECT* part) {
    const RECT bar = WindowRectOf(barWindow);
    // Pixels are compared one to one, so a size mismatch gives -1, which callers must keep apart
    // from a count of 0.
    if (bar.right - bar.left != reference.Width() || bar.bottom - bar.top != reference.Height())
        return -1;
    const RECT whole{0, 0, reference.Width(), reference.Height()};
    const RECT& r = part ? *part : whole;
    // Six extra rows above the bar bring the background sample, taken 4 pixels above its top,
    // inside the capture.
    const RECT area{bar.left, bar.top - 6, bar.right, bar.bottom};
    const ScreenImage shot = CaptureScreen(&area);
    const uint32_t background = shot.At((bar.left + bar.right) / 2, bar.top - 4);
    int differing = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            const uint32_t src = reference.PixelAt(x, y);  // premultiplied
            const uint32_t seen = shot.At(bar.left + x, bar.top + y);
            const int a = Channel(src, 24);
            bool same = true;
            for (int shift : {0, 8, 16}) {
                // Source-over blend with rounding: source 60, alpha 128 and background 200 give 60
                // + 100 = 160, so seen values from 136 to 184 match.
                const int expected =
                    Channel(src, shift) + (Channel(background, shift) * (255 - a) + 127) / 255;
                same = same && std::abs(expected - Channel(seen, shift)) <= 24;
            }
            differing += same ? 0 : 1;
        }
    }
    return differing;
}

int LabelDifference(HWND barWindow, const PageBar& reference) {
    const auto label = std::find_if(reference.buttons.begin(), reference.buttons.end(),
                                    [](const Button& b) { return b.ownerDrawn; });
    if (label == reference.buttons.end())
        return -1;
    return BarDifference(barWindow, reference, &label->rect);
}

namespace {

// An empty list matches; a negative difference fails at once.
bool LabelsMatch(const std::vector<HWND>& pageBars, const PageBar& drawn) {
    for (HWND bar : pageBars) {
        const int d = LabelDifference(bar, drawn);
        if (d < 0 || d > kLabelTolerance)
            return false;
    }
    return true;
}

}  // namespace

bool BoardLabelsRead(const std::vector<HWND>& pageBars, ReferencePageBar& reference, int page,
                     int count) {
    return LabelsMatch(pageBars, reference.DrawnBoard(page, count));
}

bool LabelsRead(const std::vector<HWND>& pageBars, ReferencePageBar& reference, int page,
                int count) {
    const PageBar& drawn = reference.Drawn(page, count);
    for (HWND bar : pageBars) {
        const int d = LabelDifference(bar, drawn);
        if (d < 0 || d > kLabelTolerance)
            return false;
    }
    return true;
}

}  // namespace tpt::test
