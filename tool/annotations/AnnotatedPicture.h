#pragma once
// The picture of one annotated slide: the slide as it was shown, the page's
// ink over it, at the canvas's size; PNG in and out of memory.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <span>
#include <vector>

#include "tool/board/BoardLook.h"

namespace tpt {

// 32-bit premultiplied ARGB pixels, top row first, no padding.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;

    bool Empty() const noexcept { return width <= 0 || height <= 0; }
};

// The ink of one page, cut to the area its strokes cover on the canvas.
struct PageInk {
    int page = 0;
    int canvasWidth = 0;
    int canvasHeight = 0;
    RECT area{};    // on the canvas
    Pixels pixels;  // the area's size
    // A page of the board: drawn over the board's ground instead of a slide,
    // into a file of that name.
    std::optional<BoardLook> board;
    std::wstring fileName;
};

// The board's ground at w x h pixels; empty when it cannot be made.
Pixels BoardGroundPixels(const BoardLook& look, int w, int h);

// The canvas-sized picture: the slide (stretched when it was taken at another
// size) under the ink, or the ink alone on a transparent ground without one.
Pixels ComposeAnnotatedSlide(const Pixels* slide, const PageInk& ink);

// PNG bytes of the pixels; empty when GDI+ fails.
std::vector<uint8_t> EncodePng(const Pixels& pixels);
// The pixels of PNG bytes; none when they do not decode.
std::optional<Pixels> DecodePng(std::span<const uint8_t> png);

}  // namespace tpt
