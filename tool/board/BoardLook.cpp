/*
 * Turns a board's colour and pattern codes into a painted background. PaintBoard fills the ground
 * first, then strokes over it the positions PatternLines worked out; with no positions the plain
 * ground remains. Nothing is kept between calls.
 */
#include "tool/board/BoardLook.h"

#include <algorithm>

namespace tpt {

uint32_t BoardGroundColor(int32_t color) noexcept {
    switch (color) {
        case BoardColorBlack:
            return 0xFF141414;
        case BoardColorGreen:
            return 0xFF1F4A36;  // a dark green chalkboard
        default:
            return 0xFFFFFFFF;
    }
}

uint32_t BoardLineColor(int32_t color) noexcept {
    return color == BoardColorWhite ? 0xFFD6DEE8 : 0xFF4A5E55;
}

BoardLines PatternLines(int32_t pattern, int w, int h) {
    BoardLines lines;
    if (pattern != BoardPatternSquared && pattern != BoardPatternRuled)
        return lines;
    if (w <= 0 || h <= 0)
        return lines;
    // Spacing follows the height: 60 at h = 1080. Below h = 144 the floor of 8 applies.
    const float step = std::max(8.0f, static_cast<float>(h) / 18.0f);
    // Stops half a step short of the bottom: at h = 1080 the last row is 1020.
    for (float y = step; y < static_cast<float>(h) - step / 2; y += step)
        lines.rows.push_back(y);
    if (pattern == BoardPatternSquared) {
        // Centred across, so that both sides keep the same margin.
        const float across = static_cast<float>(w);
        const int n = static_cast<int>(across / step);
        // With w = 1000 and step 60, 16 steps leave 40 over, so columns run from 20 to 980.
        const float first = (across - static_cast<float>(n) * step) / 2;
        for (int i = 0; i <= n; ++i) {
            const float x = first + static_cast<float>(i) * step;
            // When the steps fill the width exactly, the outer lines would lie on the edges and
            // are left out.
            if (x > 0 && x < across)
                lines.columns.push_back(x);
        }
    }
    return lines;
}

void PaintBoard(Gdiplus::Graphics& graphics, const BoardLook& look, int w, int h) {
    Gdiplus::SolidBrush ground(ArgbColor(BoardGroundColor(look.color)));
    graphics.FillRectangle(&ground, 0, 0, w, h);
    const BoardLines lines = PatternLines(look.pattern, w, h);
    if (lines.rows.empty() && lines.columns.empty())
        return;
    Gdiplus::Pen pen(ArgbColor(BoardLineColor(look.color)),
                     std::max(1.0f, static_cast<float>(h) / 1080.0f));
    for (float y : lines.rows)
        graphics.DrawLine(&pen, 0.0f, y, static_cast<float>(w), y);
    for (float x : lines.columns)
        graphics.DrawLine(&pen, x, 0.0f, x, static_cast<float>(h));
}

}  // namespace tpt
