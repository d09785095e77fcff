#pragma once
// The document's pages as the kept file holds them, and back: the same points,
// widths and colours in slide units, and the binding of each page to its slide
// or to the board. The program's own black, white and end screens' pages are
// not kept (IsKeptPage says so), nor a stroke the file cannot hold (a value
// that is not a finite number, or one far beyond any slide, which a pen or
// driver reporting garbage can give): it would make every save of the
// presentation fail.

#include <cstddef>
#include <vector>

#include "tool/ink/PageKey.h"
#include "tool/ink/PageStroke.h"
#include "tool/ink/Stroke.h"
#include "tool/inkstore/KeptInk.h"

namespace tpt {

// The page's strokes as the file keeps them; leftOut (when given) counts those
// left out as unsound.
KeptPage ToKeptPage(PageKey page, const StrokeList& strokes, size_t* leftOut = nullptr);
// Every value of the stroke is one the file holds: points within 10^6 slide
// units of the slide's corner, a width of 0..10^4, pressures in 0..1, one per
// point or none (NaN and infinities nowhere).
bool SoundKeptStroke(const KeptStroke& stroke) noexcept;
// Whether a page of the document is kept between shows.
constexpr bool IsKeptPage(PageKey page) noexcept {
    return page.kind != PageKind::Screen;
}
PageKey KeyOf(const KeptPage& page) noexcept;
std::vector<Stroke> StrokesOf(const KeptPage& page);

}  // namespace tpt
