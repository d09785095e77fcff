/*
 * Draws glyphs, rounded rectangles and centred text onto a GDI+ surface that the caller supplies.
 * Glyphs are laid out on a grid 64 units wide and scaled to the target rectangle, so one set of
 * coordinates serves every button size. DrawGlyph picks the shape and leaves the surface's
 * transform as it found it. The only state kept between calls is the font family, chosen at the
 * first text drawn.
 */
#include "tool/overlay/OverlayPainter.h"

#include <array>

namespace tpt {

namespace {

using Gdiplus::PointF;
using Gdiplus::RectF;

// Grid point (a, b) of the 64-unit grid over rect.
PointF GridPoint(const RectF& rect, float u, float a, float b) {
    // With rect at (10, 20) and 32 wide, u is 0.5 and grid point (16, 22) lands on (18, 31).
    return PointF(rect.X + a * u, rect.Y + b * u);
}

// N comes from the coordinate table itself, so adding a point to a glyph needs no count changed
// elsewhere.
template <size_t N>
std::array<PointF, N> GridPoints(const RectF& rect, float u, const float (&coords)[N][2]) {
    std::array<PointF, N> points;
    for (size_t i = 0; i < N; ++i)
        points[i] = GridPoint(rect, u, coords[i][0], coords[i][1]);
    return points;
}

void MakeRound(Gdiplus::Pen& pen) {
    pen.SetStartCap(Gdiplus::LineCapRound);
    pen.SetEndCap(Gdiplus::LineCapRound);
    pen.SetLineJoin(Gdiplus::LineJoinRound);
}

// Takes grid units from the current origin, not from a rectangle: callers first move the origin to
// where the shape belongs.
void FillRoundRectUnits(Gdiplus::Graphics& graphics, Gdiplus::Brush& brush, float u, float x,
                        float y, float w, float h, float radius) {
    Gdiplus::GraphicsPath path;
    AddRoundRectPath(path, RectF(x * u, y * u, w * u, h * u), radius * u);
    graphics.FillPath(&brush, &path);
}

// A faint copy of a glyph colour, for the parts that stand for light or tint.
uint32_t Faint(uint32_t color, uint32_t alpha) {
    // Scales the alpha and keeps the colour: alpha 0x80 scaled by 0x80 is 128 * 128 / 255 = 64.
    // Multiplying first matters, as the integer division would otherwise give 0 for nearly every
    // alpha.
    return (color & 0x00FFFFFFu) | (((color >> 24) * alpha / 255) << 24);
}

// A hooked arrow turning back: pointing left for undo, mirrored for redo.
void DrawTurnArrow(Gdiplus::Graphics& graphics, Gdiplus::Pen& pen, const RectF& rect, float u,
                   bool mirrored) {
    // Mirroring maps a to 64 - a, so both arrows share one set of coordinates.
    auto x = [&](float a) { return rect.X + (mirrored ? 64 - a : a) * u; };
    auto y = [&](float b) { return rect.Y + b * u; };
    Gdiplus::GraphicsPath path;
    path.AddLine(x(16), y(22), x(38), y(22));
    // AddArc wants the left edge of its box. The box spans 25 to 51, and once mirrored it is the
    // old right edge that lies left: 64 - 51 = 13.
    const float left = mirrored ? x(51) : x(25);
    // Starts at the top of the circle (270 degrees), where the first line ends at (38, 22), and
    // runs half round to (38, 48), where the second begins. The negative sweep bends the mirrored
    // arrow the other way.
    path.AddArc(left, y(22), 26 * u, 26 * u, 270.0f, mirrored ? -180.0f : 180.0f);
    path.AddLine(x(38), y(48), x(22), y(48));
    graphics.DrawPath(&pen, &path);
    PointF head[3] = {PointF(x(25), y(13)), PointF(x(16), y(22)), PointF(x(25), y(31))};
    graphics.DrawLines(&pen, head, 3);
}

void StrokeOpenFigure(Gdiplus::Graphics& graphics, Gdiplus::Pen& pen, const PointF* points,
                      int count) {
    graphics.DrawLines(&pen, points, count);
}

}  // namespace

void FillRoundRectF(Gdiplus::Graphics& graphics, const RectF& rect, float radius, uint32_t fill,
                    uint32_t outline, float outlineWidth) {
    Gdiplus::GraphicsPath path;
    AddRoundRectPath(path, rect, radius);
    Gdiplus::SolidBrush brush(ArgbColor(fill));
    graphics.FillPath(&brush, &path);
    // An outline colour of 0 means no outline. The pen is centred on the edge, so half its width
    // falls outside rect.
    if (outline != 0) {
        Gdiplus::Pen pen(ArgbColor(outline), outlineWidth);
        graphics.DrawPath(&pen, &path);
    }
}

RectF GlyphDotRect(const RectF& rect, int arg) noexcept {
    // The share of the width grows with arg: 0.2 for 0, 0.44 for 1, 0.68 for 2 and 0.92 for 3;
    // from 4 on the dot would be larger than rect. At width 50, arg 1 gives a dot of 22, set in by
    // 14.
    float d = (static_cast<float>(arg) * 0.24f + 0.2f) * rect.Width;
    return RectF((rect.Width - d) / 2 + rect.X, (rect.Height - d) / 2 + rect.Y, d, d);
}

void DrawGlyph(Gdiplus::Graphics& graphics, Glyph glyph, const RectF& rect, uint32_t color,
               int arg) {
    // Taken from the width alone and used for both axes, so a rectangle that is not square does
    // not distort the glyph.
    const float u = rect.Width / 64.0f;
    Gdiplus::SolidBrush brush(ArgbColor(color));
    Gdiplus::Pen pen(ArgbColor(color), 5 * u);
    MakeRound(pen);
    switch (glyph) {
        case GlyphPointer: {
            static const float kArrow[7][2] = {{17, 10},       {17, 48.4f}, {26.6f, 38.8f},
                                               {33.8f, 55.6f}, {41, 53.2f}, {33.8f, 36.4f},
                                               {45.8f, 36.4f}};
            auto points = GridPoints(rect, u, kArrow);
            graphics.FillPolygon(&brush, points.data(), static_cast<int>(points.size()),
                                 Gdiplus::FillModeAlternate);
            break;
        }
        case GlyphPen: {
            // The saved state must be restored, or whatever is drawn next would be moved and
            // turned too. GDI+ applies the later call first: the shape turns about its own origin
            // and is then moved to the centre.
            Gdiplus::GraphicsState state = graphics.Save();
            graphics.TranslateTransform(rect.X + rect.Width / 2, rect.Y + rect.Height / 2);
            graphics.RotateTransform(45.0f);
            FillRoundRectUnits(graphics, brush, u, -6, -20, 12, 30, 2.5f);
            // The tip begins at 8 while the body reaches to 10, so no gap opens between them.
            // Turned by 45 degrees, the point faces the lower left.
            PointF tip[3] = {PointF(-6 * u, 8 * u), PointF(6 * u, 8 * u), PointF(0, 22 * u)};
            graphics.FillPolygon(&brush, tip, 3);
            graphics.Restore(state);
            break;
        }
        case GlyphEraser: {
            Gdiplus::GraphicsState state = graphics.Save();
            graphics.TranslateTransform(rect.X + rect.Width / 2, rect.Y + rect.Height / 2);
            graphics.RotateTransform(-32.0f);
            // Two blocks, from -20 to 2 and from 4 to 20; the two units between them show as the
            // eraser's dividing line. The negative angle lifts the right end.
            FillRoundRectUnits(graphics, brush, u, -20, -11, 22, 22, 4);
            FillRoundRectUnits(graphics, brush, u, 4, -11, 16, 22, 4);
            graphics.Restore(state);
            break;
        }
        case GlyphExit: {
            static const float kBracket[4][2] = {{31, 10}, {12, 10}, {12, 54}, {31, 54}};
            // One unbroken line: along the shaft to the tip at (54, 32), out to one barb, back
            // through the tip and out to the other.
            static const float kArrow[5][2] = {{26, 32}, {54, 32}, {42, 20}, {54, 32}, {42, 44}};
            auto bracket = GridPoints(rect, u, kBracket);
            auto arrow = GridPoints(rect, u, kArrow);
            StrokeOpenFigure(graphics, pen, bracket.data(), static_cast<int>(bracket.size()));
            StrokeOpenFigure(graphics, pen, arrow.data(), static_cast<int>(arrow.size()));
            break;
        }
        case GlyphPrevious:
        case GlyphNext: {
            // The two tables mirror each other about the middle of the grid: 40 and 22 become 24
            // and 42.
            static const float kPrevious[3][2] = {{40, 14}, {22, 32}, {40, 50}};
            static const float kNext[3][2] = {{24, 14}, {42, 32}, {24, 50}};
            Gdiplus::Pen chevronPen(ArgbColor(color), 7 * u);
            MakeRound(chevronPen);
            auto points = GridPoints(rect, u, glyph == GlyphPrevious ? kPrevious : kNext);
            StrokeOpenFigure(graphics, chevronPen, points.data(), static_cast<int>(points.size()));
            break;
        }
        case GlyphDot:
            graphics.FillEllipse(&brush, GlyphDotRect(rect, arg));
            break;
        case GlyphHighlighter: {
            // A broad tint line under a marker with a chisel tip.
            Gdiplus::Pen tint(ArgbColor(Faint(color, 0x80)), 9 * u);
            graphics.DrawLine(&tint, GridPoint(rect, u, 10, 53), GridPoint(rect, u, 54, 53));
            Gdiplus::GraphicsState state = graphics.Save();
            // The origin sits above and right of the centre so that the turned marker stays off
            // the tint line: its lowest corner ends near y 42, while the line, 9 units thick
            // around y 53, starts at 48.5.
            graphics.TranslateTransform(rect.X + 34 * u, rect.Y + 26 * u);
            graphics.RotateTransform(40.0f);
            FillRoundRectUnits(graphics, brush, u, -8, -20, 16, 24, 2.5f);
            // The lower corners at 17 and 13 differ, which gives the tip its slant.
            PointF tip[4] = {PointF(-8 * u, 6 * u), PointF(8 * u, 6 * u), PointF(4 * u, 17 * u),
                             PointF(-4 * u, 13 * u)};
            graphics.FillPolygon(&brush, tip, 4);
            graphics.Restore(state);
            break;
        }
        case GlyphLaser: {
            // A bright point in a ring of glow.
            Gdiplus::SolidBrush glow(ArgbColor(Faint(color, 0x55)));
            // Painted from back to front around the common centre (32, 32): glow of radius 20,
            // ring of 16, solid core of 8. In another order the glow would tint the core.
            graphics.FillEllipse(&glow, RectF(rect.X + 12 * u, rect.Y + 12 * u, 40 * u, 40 * u));
            Gdiplus::Pen ring(ArgbColor(Faint(color, 0xB0)), 3 * u);
            graphics.DrawEllipse(&ring, RectF(rect.X + 16 * u, rect.Y + 16 * u, 32 * u, 32 * u));
            graphics.FillEllipse(&brush, RectF(rect.X + 24 * u, rect.Y + 24 * u, 16 * u, 16 * u));
            break;
        }
        case GlyphLine: {
            // A segment with its two ends marked.
            graphics.DrawLine(&pen, GridPoint(rect, u, 16, 48), GridPoint(rect, u, 48, 16));
            // Each disc is 14 wide and centred on an end of the line: 9 + 7 = 16 and 41 + 7 = 48.
            graphics.FillEllipse(&brush, RectF(rect.X + 9 * u, rect.Y + 41 * u, 14 * u, 14 * u));
            graphics.FillEllipse(&brush, RectF(rect.X + 41 * u, rect.Y + 9 * u, 14 * u, 14 * u));
            break;
        }
        case GlyphUndo:
        case GlyphRedo:
            DrawTurnArrow(graphics, pen, rect, u, glyph == GlyphRedo);
            break;
        case GlyphBoard: {
            // A board on its stand, a line of writing on it.
            Gdiplus::Pen frame(ArgbColor(color), 4 * u);
            MakeRound(frame);
            graphics.DrawRectangle(&frame, RectF(rect.X + 9 * u, rect.Y + 11 * u, 46 * u, 32 * u));
            // Both legs start at y 43, the lower edge of the frame (11 + 32).
            graphics.DrawLine(&pen, GridPoint(rect, u, 24, 43), GridPoint(rect, u, 17, 55));
            graphics.DrawLine(&pen, GridPoint(rect, u, 40, 43), GridPoint(rect, u, 47, 55));
            graphics.DrawLine(&frame, GridPoint(rect, u, 18, 24), GridPoint(rect, u, 38, 24));
            graphics.DrawLine(&frame, GridPoint(rect, u, 18, 32), GridPoint(rect, u, 30, 32));
            break;
        }
        case GlyphRectangle:
            graphics.DrawRectangle(&pen, RectF(rect.X + 12 * u, rect.Y + 18 * u, 40 * u, 28 * u));
            break;
        case GlyphEllipse:
            graphics.DrawEllipse(&pen, RectF(rect.X + 10 * u, rect.Y + 18 * u, 44 * u, 28 * u));
            break;
        case GlyphArrow: {
            // Tail at the bottom left, the head at the top right: where the drag ends.
            static const float kHead[3][2] = {{30, 15}, {49, 15}, {49, 34}};
            graphics.DrawLine(&pen, GridPoint(rect, u, 15, 49), GridPoint(rect, u, 49, 15));
            auto head = GridPoints(rect, u, kHead);
            StrokeOpenFigure(graphics, pen, head.data(), static_cast<int>(head.size()));
            break;
        }
        case GlyphSmartPen: {
            // A wavering stroke on the left straightened into a triangle on the right.
            static const float kWave[5][2] = {{8, 44}, {14, 36}, {19, 44}, {24, 36}, {29, 44}};
            static const float kTriangle[3][2] = {{34, 48}, {45, 18}, {56, 48}};
            auto wave = GridPoints(rect, u, kWave);
            // DrawCurve runs a smooth spline through the points, which rounds the zigzag into a
            // wave; DrawPolygon below closes the triangle with straight sides.
            graphics.DrawCurve(&pen, wave.data(), static_cast<int>(wave.size()));
            auto triangle = GridPoints(rect, u, kTriangle);
            graphics.DrawPolygon(&pen, triangle.data(), static_cast<int>(triangle.size()));
            break;
        }
        default:
            break;  // GlyphNone and unknown values draw nothing
    }
}

// Returns the first family the check accepts, in order of preference. The first three have the
// Chinese characters the labels need. Arial is also the answer when the check refuses every name,
// so the result is never empty.
std::wstring ChooseOverlayFontFamily(const std::function<bool(const wchar_t*)>& isAvailable) {
    static const wchar_t* const kPreferred[] = {L"Microsoft YaHei", L"Microsoft YaHei UI",
                                                L"SimHei", L"Arial"};
    for (const wchar_t* name : kPreferred) {
        if (isAvailable(name))
            return name;
    }
    return L"Arial";
}

const std::wstring& OverlayFontFamily() {
    // Chosen once (thread-safe static initialisation) and never destroyed.
    static const std::wstring* family =
        new std::wstring(ChooseOverlayFontFamily([](const wchar_t* name) {
            // A family that is not installed leaves the probe with an error status. GDI+ must be
            // running at the first call: otherwise each probe fails and Arial is kept for the rest
            // of the process.
            Gdiplus::FontFamily probe(name);
            return probe.GetLastStatus() == Gdiplus::Ok;
        }));
    return *family;
}

void DrawCenteredText(Gdiplus::Graphics& graphics, const std::wstring& text, const RectF& rect,
                      uint32_t color, float size) {
    Gdiplus::FontFamily family(OverlayFontFamily().c_str());
    // Without a usable family or font the text is left out and the rest of the picture still
    // appears.
    if (family.GetLastStatus() != Gdiplus::Ok)
        return;
    // The size is in pixels, not points, so the text follows the caller's layout whatever the
    // surface's resolution.
    Gdiplus::Font font(&family, size, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    if (font.GetLastStatus() != Gdiplus::Ok)
        return;
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentCenter);
    // Line alignment is the vertical direction; both are needed to centre the text in rect. NoWrap
    // keeps a label wider than rect on one line.
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
    Gdiplus::SolidBrush brush(ArgbColor(color));
    graphics.DrawString(text.c_str(), -1, &font, rect, &format, &brush);
}

}  // namespace tpt
