#pragma once
// Reading the page label of the tool's page bars from the screen: a page bar
// of the test's own process, laid out like the tool's for the same monitor
// height and DPI and rendered off screen, is the reference of what a label
// must look like for a page and a count.

#include <windows.h>

#include <vector>

#include "tool/overlay/PageBar.h"

namespace tpt::test {

class ReferencePageBar {
  public:
    ReferencePageBar(int monitorHeight, int dpi);
    bool ok() const { return ok_ && bar_.HasSurface(); }
    const PageBar& Drawn(int page, int count);
    // The label of a board page: "白板 page/count".
    const PageBar& DrawnBoard(int page, int count);

  private:
    PageBar bar_;
    bool ok_ = false;
};

// Label pixels that may differ and still count as the same text (compositor
// rounding at glyph edges); a different digit differs in far more.
inline constexpr int kLabelTolerance = 6;

// Pixels of a page bar on the screen (all of it, or one part in bar
// coordinates) that differ from the reference bar composited over the slide
// background (sampled just above the bar, where the same canvas lies over the
// same slide); -1 when the sizes differ.
int BarDifference(HWND barWindow, const PageBar& reference, const RECT* part = nullptr);
// The same for the label's area.
int LabelDifference(HWND barWindow, const PageBar& reference);
// Every bar's label reads the page and count (within kLabelTolerance).
bool LabelsRead(const std::vector<HWND>& pageBars, ReferencePageBar& reference, int page,
                int count);
// Every bar's label reads the board's page and count.
bool BoardLabelsRead(const std::vector<HWND>& pageBars, ReferencePageBar& reference, int page,
                     int count);

}  // namespace tpt::test
