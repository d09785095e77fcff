#pragma once
// The canvas's ink layer: the shown page's finished strokes kept rendered between
// paints (InkLayer), and the painting of the page over a clip from it: the layer's
// copy, then the strokes not in it, a figure being dragged filled by the canvas's own
// filler, the others with GDI+. Strokes enter the layer in list order, so a finished
// stroke that lies above one still being drawn waits for it.

#include "tool/ink/CoverageFiller.h"
#include "tool/ink/InkLayer.h"
#include "tool/ink/PageStroke.h"
#include "tool/ink/SlideMapping.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <span>

namespace tpt {

// Draws strokes first .. end-1 of the list (oldest first, so that later ones lie on
// top) into graphics, mapped to its pixels, each only as far as it reaches into area
// (pixels). The annotated slides are drawn with it too.
void DrawStrokes(Gdiplus::Graphics& graphics, StrokeList& list, size_t first, size_t end,
                 const RECT& area, const SlideMapping& mapping);

// The page as the canvas shows it.
struct ShownInk {
    StrokeList* strokes = nullptr;  // null: the page has none
    int width = 0;                  // the canvas, pixels
    int height = 0;
    SlideMapping mapping;
    // The stroke of that serial is still being drawn: it is not to be kept rendered.
    std::function<bool(uint64_t)> drawing;
};

class PageLayer {
  public:
    // Black at alpha 1: invisible, yet the window catches input over its whole area.
    // The same value premultiplied.
    static constexpr uint32_t kClearColor = 0x01000000;

    // What the layer holds is no longer the page (another page, mapping or history):
    // the next paint rebuilds it.
    void Drop() noexcept { valid = false; }
    // The layer holds every stroke of the page's list of that size.
    bool HoldsAll(size_t strokes) const noexcept { return valid && committed == strokes; }
    // The strokes no longer drawn that follow those in the layer enter it.
    void CommitFinished(const ShownInk& ink);
    // An erase changed area, the layer holding all the list before it: all of it is
    // in the layer again, redrawn over area.
    void Erased(const ShownInk& ink, const RECT& area);
    // Paints clip of pixels (the window's surface, premultiplied 32-bit, of the canvas's
    // size) through graphics. filled: the strokes being dragged that the filler draws.
    void Paint(Gdiplus::Graphics& graphics, void* pixels, const RECT& clip, const ShownInk& ink,
               std::span<const uint64_t> filled);
    // A full-screen figure's cells are megabytes: given back when no figure is dragged.
    void ReleaseFiller() { filler.Release(); }

  private:
    void Rebuild(const ShownInk& ink);
    void RedrawArea(const ShownInk& ink, const RECT& area);
    void DrawLive(Gdiplus::Graphics& graphics, void* pixels, size_t first, const RECT& clip,
                  const ShownInk& ink, std::span<const uint64_t> filled);
    // A figure being dragged is made again whole at every move and repainted along all
    // of its moved sides: GDI+ charges for each of their pixels and vertices many times
    // what the filler does. Once released it is drawn as all ink is.
    void FillFigure(Stroke& figure, void* pixels, const RECT& clip, const ShownInk& ink);

    InkLayer layer;
    // The layer holds the page's strokes [0, committed) and nothing else.
    bool valid = false;
    size_t committed = 0;
    CoverageFiller filler;
};

}  // namespace tpt
