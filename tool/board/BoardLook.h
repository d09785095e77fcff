#pragma once
// What the board looks like: its ground colour and the pattern over it, as
// config.ini's [board] section names them, and how both are painted (on the
// board's window and under the ink of its pictures alike).

#include "common/Paint.h"
#include "common/Settings.h"

#include <cstdint>
#include <vector>

namespace tpt {

struct BoardLook {
    int32_t color = BoardColorWhite;
    int32_t pattern = BoardPatternPlain;

    friend bool operator==(const BoardLook&, const BoardLook&) = default;
};

inline BoardLook BoardLookOf(const Settings& settings) noexcept {
    return BoardLook{settings.boardColor, settings.boardPattern};
}

// AARRGGBB, opaque.
uint32_t BoardGroundColor(int32_t color) noexcept;
// The pattern's lines: faint on the ground.
uint32_t BoardLineColor(int32_t color) noexcept;

// Where the pattern's lines lie on a board of w x h pixels: the heights of
// its rows' lines and the x of its columns' lines (none for plain, rows only
// for ruled, both for squared), a grid of h / 18 set in from the edges.
struct BoardLines {
    std::vector<float> rows;
    std::vector<float> columns;
};
BoardLines PatternLines(int32_t pattern, int w, int h);

// The board of w x h pixels at the graphics' origin.
void PaintBoard(Gdiplus::Graphics& graphics, const BoardLook& look, int w, int h);

}  // namespace tpt
