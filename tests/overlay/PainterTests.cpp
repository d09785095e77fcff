// The overlay painter drawing into off-screen premultiplied bitmaps.
#include "OverlayTestUtil.h"

#include "tool/overlay/OverlayPainter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace tpt {
namespace {

using Gdiplus::RectF;

// A premultiplied 32-bit surface with the overlay's drawing modes, like a
// layered window's.
class Surface {
  public:
    Surface(int w, int h)
        : width(w),
          height(h),
          pixels(static_cast<size_t>(w) * h, 0u),
          bitmap(w, h, w * 4, PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(pixels.data())),
          graphics(std::make_unique<Gdiplus::Graphics>(&bitmap)) {
        graphics->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        graphics->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    }
    Gdiplus::Graphics& g() { return *graphics; }
    uint32_t At(int x, int y) {
        graphics->Flush(Gdiplus::FlushIntentionSync);
        return pixels[static_cast<size_t>(y) * width + x];
    }
    int InkedPixels() {
        graphics->Flush(Gdiplus::FlushIntentionSync);
        int n = 0;
        for (uint32_t p : pixels)
            n += p != 0;
        return n;
    }
    // Bounding box of pixels with alpha above the threshold; empty when none.
    RECT InkBounds(int alphaAbove = 0) {
        graphics->Flush(Gdiplus::FlushIntentionSync);
        RECT box{width, height, 0, 0};
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (test::Alpha(pixels[static_cast<size_t>(y) * width + x]) > alphaAbove) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
            }
        }
        if (box.left >= box.right)
            return RECT{0, 0, 0, 0};
        return box;
    }

    int width;
    int height;

  private:
    std::vector<uint32_t> pixels;
    Gdiplus::Bitmap bitmap;
    std::unique_ptr<Gdiplus::Graphics> graphics;
};

TEST(DrawGlyph, EveryCatalogueEntryDrawsAndUnknownValuesDrawNothing) {
    for (int value = GlyphPointer; value <= GlyphSmartPen; ++value) {
        Surface s(64, 64);
        DrawGlyph(s.g(), static_cast<Glyph>(value), RectF(0, 0, 64, 64), 0xFFF2F2F2, 1);
        EXPECT_GT(s.InkedPixels(), 40) << "glyph " << value;
    }
    for (int value : {-1, 16, 100, -5}) {
        Surface s(64, 64);
        DrawGlyph(s.g(), static_cast<Glyph>(value), RectF(0, 0, 64, 64), 0xFFF2F2F2, 3);
        EXPECT_EQ(s.InkedPixels(), 0) << "glyph " << value;
    }
}

TEST(DrawGlyph, DotDiameterFollowsArgument) {
    struct Case {
        int arg;
        float diameter;
    } cases[] = {{0, 8.0f}, {1, 17.6f}, {2, 27.2f}, {3, 36.8f}};
    for (const Case& c : cases) {
        RectF r = GlyphDotRect(RectF(0, 0, 40, 40), c.arg);
        EXPECT_NEAR(r.Width, c.diameter, 1e-4) << c.arg;
        EXPECT_NEAR(r.Height, c.diameter, 1e-4);
        EXPECT_NEAR(r.X + r.Width / 2, 20.0f, 1e-4);  // centred in the cell
        EXPECT_NEAR(r.Y + r.Height / 2, 20.0f, 1e-4);
    }
    RectF shifted = GlyphDotRect(RectF(100, 50, 40, 40), 0);
    EXPECT_NEAR(shifted.X, 116.0f, 1e-4);
    EXPECT_NEAR(shifted.Y, 66.0f, 1e-4);

    // What lands in the pixels: circles of those diameters centred in a 40-pixel cell
    // (within the rasteriser's rounding of curves).
    for (const Case& c : cases) {
        Surface cell(40, 40);
        DrawGlyph(cell.g(), GlyphDot, RectF(0, 0, 40, 40), 0xFFFFFFFF, c.arg);
        RECT box = cell.InkBounds(127);
        EXPECT_NEAR(box.right - box.left, c.diameter, 2.0) << c.arg;
        EXPECT_NEAR(box.bottom - box.top, c.diameter, 2.0) << c.arg;
        EXPECT_NEAR((box.left + box.right) / 2.0, 20.0, 1.0) << c.arg;
        EXPECT_NEAR((box.top + box.bottom) / 2.0, 20.0, 1.0) << c.arg;
    }
}

TEST(DrawGlyph, RotatedGlyphsRestoreTheTransform) {
    for (Glyph glyph : {GlyphPen, GlyphEraser, GlyphHighlighter}) {
        Surface s(80, 80);
        Gdiplus::Matrix before(1.5f, 0.0f, 0.0f, 1.5f, 3.0f, 4.0f);
        s.g().SetTransform(&before);
        DrawGlyph(s.g(), glyph, RectF(0, 0, 48, 48), 0xFFFFFFFF, 0);
        Gdiplus::Matrix after;
        s.g().GetTransform(&after);
        float e1[6], e2[6];
        before.GetElements(e1);
        after.GetElements(e2);
        for (int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(e1[i], e2[i]) << "glyph " << glyph << " element " << i;
        EXPECT_GT(s.InkedPixels(), 40);
    }
}

TEST(DrawGlyph, PenIsTiltedDownLeft) {
    // Rotated 45 degrees clockwise the tip (below the centre before rotation) ends bottom-left.
    Surface s(64, 64);
    DrawGlyph(s.g(), GlyphPen, RectF(0, 0, 64, 64), 0xFFFFFFFF, 0);
    EXPECT_GT(test::Alpha(s.At(32 - 12, 32 + 12)), 200);  // on the axis towards the tip
    EXPECT_EQ(test::Alpha(s.At(32 + 14, 32 + 14)), 0);    // the other diagonal stays empty
}

// The figures of the pen panel, told apart by where their outlines run: a point on
// each that must be inked, and one that must stay empty.
TEST(DrawGlyph, FigureGlyphsShowTheirFigure) {
    struct Case {
        Glyph glyph;
        POINT inked[2];
        POINT empty[2];
    };
    const Case cases[] = {
        // The rectangle's corner is on its outline, the ellipse's box corner is not.
        {GlyphRectangle, {{12, 18}, {52, 46}}, {{32, 32}, {6, 6}}},
        {GlyphEllipse, {{10, 32}, {32, 18}}, {{13, 20}, {32, 32}}},
        // The head at the top right; the tail bare.
        {GlyphArrow, {{40, 15}, {49, 25}}, {{15, 38}, {26, 49}}},
        {GlyphSmartPen, {{45, 18}, {45, 48}}, {{45, 34}, {8, 20}}},
    };
    for (const Case& c : cases) {
        Surface s(64, 64);
        DrawGlyph(s.g(), c.glyph, RectF(0, 0, 64, 64), 0xFFFFFFFF, 0);
        for (POINT p : c.inked)
            EXPECT_GT(test::Alpha(s.At(p.x, p.y)), 100) << c.glyph << " at " << p.x << "," << p.y;
        for (POINT p : c.empty)
            EXPECT_EQ(test::Alpha(s.At(p.x, p.y)), 0) << c.glyph << " at " << p.x << "," << p.y;
    }
}

TEST(FillRoundRectF, LargeRadiusGivesPill) {
    Surface s(80, 30);
    FillRoundRectF(s.g(), RectF(0, 0, 60, 20), 50.0f, 0xFFFFFFFF);
    EXPECT_EQ(test::Alpha(s.At(1, 1)), 0);  // corner cut by the full half-circle
    EXPECT_EQ(test::Alpha(s.At(58, 18)), 0);
    EXPECT_EQ(test::Alpha(s.At(30, 1)), 255);  // straight edge
    EXPECT_EQ(test::Alpha(s.At(1, 10)), 255);  // round end still reaches the side at mid-height
    EXPECT_EQ(test::Alpha(s.At(65, 10)), 0);
}

TEST(FillRoundRectF, OutlineOnlyWhenGiven) {
    Surface plain(40, 40);
    FillRoundRectF(plain.g(), RectF(5, 5, 30, 30), 4.0f, 0x80000000);
    Surface outlined(40, 40);
    FillRoundRectF(outlined.g(), RectF(5, 5, 30, 30), 4.0f, 0x80000000, 0xFFFFFFFF, 2.0f);
    EXPECT_EQ(plain.At(20, 5), test::Premultiply(0x80000000));
    EXPECT_TRUE(test::NearPixel(outlined.At(20, 5), 0xFFFFFFFF, 2));
    EXPECT_EQ(plain.At(20, 20), outlined.At(20, 20));
}

TEST(OverlayFont, PreferenceOrderAndFallback) {
    struct Case {
        std::vector<std::wstring> installed;
        const wchar_t* chosen;
    } cases[] = {
        {{L"Arial", L"SimHei", L"Microsoft YaHei UI", L"Microsoft YaHei"}, L"Microsoft YaHei"},
        {{L"Microsoft YaHei UI", L"Arial"}, L"Microsoft YaHei UI"},
        {{L"SimHei", L"Arial"}, L"SimHei"},
        {{L"Arial"}, L"Arial"},
        {{}, L"Arial"},
        {{L"Tahoma"}, L"Arial"},
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> asked;
        std::wstring chosen = ChooseOverlayFontFamily([&](const wchar_t* name) {
            asked.push_back(name);
            return std::find(c.installed.begin(), c.installed.end(), name) != c.installed.end();
        });
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(asked.front(), L"Microsoft YaHei");
        // Stops at the first family found; tries all four when none is there.
        bool found = std::find(c.installed.begin(), c.installed.end(), chosen) != c.installed.end();
        if (found) {
            EXPECT_EQ(asked.back(), chosen);
        } else {
            EXPECT_EQ(asked.size(), 4u);
        }
    }
}

// The process's family is the first of the preferred ones that GDI+ has here.
TEST(OverlayFont, ProcessChoiceIsTheFirstPreferredFamilyInstalledHere) {
    const std::wstring& first = OverlayFontFamily();
    const std::wstring expected = ChooseOverlayFontFamily([](const wchar_t* name) {
        Gdiplus::FontFamily probe(name);
        return probe.GetLastStatus() == Gdiplus::Ok;
    });
    EXPECT_EQ(first, expected);
    std::printf("overlay font family: %ls\n", first.c_str());
    const std::wstring names[] = {L"Microsoft YaHei", L"Microsoft YaHei UI", L"SimHei", L"Arial"};
    EXPECT_NE(std::find(std::begin(names), std::end(names), first), std::end(names))
        << first.c_str();
}

TEST(DrawCenteredText, OneLineClippedToItsRectangle) {
    // A text far wider than the rectangle stays on one line and inside the rectangle's sides.
    Surface s(200, 80);
    const RectF rect(50, 20, 100, 40);
    DrawCenteredText(s.g(), L"第 1234/5678 页 第 1234/5678 页 第 1234/5678 页", rect, 0xFFFFFFFF,
                     16.0f);
    RECT box = s.InkBounds();
    ASSERT_GT(box.right, box.left) << "no text drawn with family " << OverlayFontFamily().size();
    EXPECT_GE(box.left, 50);
    EXPECT_LE(box.right, 150);
    EXPECT_LE(box.bottom - box.top, 22) << "wrapped onto more than one line";
    // Vertically centred on the rectangle.
    EXPECT_NEAR((box.top + box.bottom) / 2.0, 40.0, 4.0);
}

TEST(DrawCenteredText, ShortTextCentredHorizontally) {
    Surface s(200, 60);
    DrawCenteredText(s.g(), L"第 4 页", RectF(0, 0, 200, 60), 0xFFF2F2F2, 18.0f);
    RECT box = s.InkBounds();
    ASSERT_GT(box.right, box.left);
    EXPECT_NEAR((box.left + box.right) / 2.0, 100.0, 4.0);
    EXPECT_NEAR((box.top + box.bottom) / 2.0, 30.0, 4.0);
}

}  // namespace
}  // namespace tpt
