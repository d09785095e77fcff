#pragma once
// The strokes each pen kind leaves, from the chosen colour and pen width.

#include "common/Settings.h"
#include "tool/ink/InkGeometry.h"
#include "tool/ink/Stroke.h"

#include <cstdint>
#include <vector>

namespace tpt {

// The highlighter's tint: the colour at 40 % opacity.
constexpr uint32_t HighlighterColor(uint32_t color) noexcept {
    return (color & 0x00FFFFFFu) | 0x66000000u;
}
constexpr float kHighlighterWidthFactor = 3.0f;
// Kept points of a stored straight line are this far apart, so that the eraser,
// which cuts at points, can cut it anywhere.
constexpr float kLineSpacing = 3.0f;

// The stroke a press starts for a stored kind (pen, highlighter, line, figures,
// the smart pen, which draws as the pen does). pressure (0..1, 0: the device has
// none) shapes only the pen's ink: such a stroke's width follows the pressure,
// which thins its ends without tapers.
Stroke StartStroke(PenKind kind, InkPoint at, uint32_t color, float penWidth, float pressure = 0);
// The straight line from a to b as shown while it is drawn: its two ends.
Stroke LiveLine(InkPoint a, InkPoint b, uint32_t color, float penWidth);
// The same line as it is stored, with points every kLineSpacing pixels.
Stroke StoredLine(InkPoint a, InkPoint b, uint32_t color, float penWidth);
// A dragged figure from a to b as it is stored: points along its outline every
// kLineSpacing, one width all along. A line is StoredLine.
Stroke StoredFigure(PenKind kind, InkPoint a, InkPoint b, uint32_t color, float penWidth);
// The same as it is shown while it is dragged: a line by its two ends, the other
// figures as they will be stored.
Stroke LiveFigure(PenKind kind, InkPoint a, InkPoint b, uint32_t color, float penWidth);
// A stroke of the points with the look of the dragged figures.
Stroke FigureStroke(std::vector<InkPoint> points, uint32_t color, float penWidth);

}  // namespace tpt
