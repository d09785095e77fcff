#pragma once
// The document's pages as the kept file holds them, and back: the same points,
// widths and colours in slide units, and the binding of each page to its slide
// or to the board. The program's own black, white and end screens' pages are
// not kept (KeptPageOf says so).

#include <vector>

#include "tool/ink/PageKey.h"
#include "tool/ink/PageStroke.h"
#include "tool/ink/Stroke.h"
#include "tool/inkstore/KeptInk.h"

namespace tpt {

KeptPage ToKeptPage(PageKey page, const StrokeList& strokes);
// Whether a page of the document is kept between shows.
constexpr bool IsKeptPage(PageKey page) noexcept {
    return page.kind != PageKind::Screen;
}
PageKey KeyOf(const KeptPage& page) noexcept;
std::vector<Stroke> StrokesOf(const KeptPage& page);

}  // namespace tpt
