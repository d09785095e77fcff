#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "common/Paint.h"

namespace tpt {
namespace {

// One 32-bit ARGB bitmap, cleared to transparent, with its pixels read back.
class Canvas {
  public:
    Canvas(int width, int height)
        : bitmap_(width, height, PixelFormat32bppARGB), graphics_(&bitmap_) {
        graphics_.Clear(Gdiplus::Color(0, 0, 0, 0));
    }
    Gdiplus::Graphics& graphics() { return graphics_; }
    std::vector<uint32_t> Pixels() {
        graphics_.Flush(Gdiplus::FlushIntentionSync);
        const int w = static_cast<int>(bitmap_.GetWidth());
        const int h = static_cast<int>(bitmap_.GetHeight());
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
        Gdiplus::Rect all(0, 0, w, h);
        Gdiplus::BitmapData data{};
        data.Width = static_cast<UINT>(w);
        data.Height = static_cast<UINT>(h);
        data.Stride = w * 4;
        data.PixelFormat = PixelFormat32bppARGB;
        data.Scan0 = pixels.data();
        bitmap_.LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                         PixelFormat32bppARGB, &data);
        bitmap_.UnlockBits(&data);
        return pixels;
    }

  private:
    Gdiplus::Bitmap bitmap_;
    Gdiplus::Graphics graphics_;
};

// GDI+ runs for the whole test program (tpt_test_main).
class PaintTest : public ::testing::Test {};

TEST_F(PaintTest, RadiusZeroFillsExactlyTheRectangle) {
    Canvas canvas(600, 480);
    canvas.graphics().SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    FillRoundRect(canvas.graphics(), RECT{0, 0, 540, 420}, 0.0f, 0xFF2D7FF9u, 0, 1.0f);
    const std::vector<uint32_t> pixels = canvas.Pixels();
    int wrong = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 600; ++x) {
            const uint32_t expected = (x < 540 && y < 420) ? 0xFF2D7FF9u : 0u;
            if (pixels[static_cast<size_t>(y) * 600 + x] != expected && wrong++ < 5) {
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex
                              << pixels[static_cast<size_t>(y) * 600 + x];
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(PaintTest, RadiusIsLimitedToHalfTheShorterSide) {
    // Radius 30 on 40 x 40 becomes 20: the same circle as an ellipse in that square.
    Canvas round(60, 60), ellipse(60, 60);
    for (Canvas* c : {&round, &ellipse})
        c->graphics().SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    FillRoundRect(round.graphics(), RECT{10, 10, 50, 50}, 30.0f, 0xFF000000u, 0, 1.0f);
    Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
    ellipse.graphics().FillEllipse(&black, 10.0f, 10.0f, 40.0f, 40.0f);

    const std::vector<uint32_t> a = round.Pixels(), b = ellipse.Pixels();
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        worst =
            std::max(worst, std::abs(static_cast<int>(a[i] >> 24) - static_cast<int>(b[i] >> 24)));
    }
    EXPECT_LE(worst, 40) << "largest alpha difference from the circle";
    auto alpha = [&](int x, int y) { return a[static_cast<size_t>(y) * 60 + x] >> 24; };
    EXPECT_EQ(alpha(30, 30), 255u);  // centre
    EXPECT_EQ(alpha(11, 11), 0u);    // corners of the square stay empty
    EXPECT_EQ(alpha(48, 11), 0u);
    EXPECT_EQ(alpha(48, 48), 0u);
    EXPECT_EQ(alpha(11, 48), 0u);
    EXPECT_EQ(alpha(30, 12), 255u);  // the circle reaches all four sides
    EXPECT_EQ(alpha(12, 30), 255u);
    EXPECT_EQ(alpha(47, 30), 255u);
    EXPECT_EQ(alpha(30, 47), 255u);
    EXPECT_EQ(alpha(9, 30), 0u);  // and stays inside the rectangle
    EXPECT_EQ(alpha(30, 51), 0u);
}

TEST_F(PaintTest, BorderIsDrawnOnlyWhenGiven) {
    for (float radius : {0.0f, 8.0f}) {
        Canvas with(50, 50), without(50, 50);
        FillRoundRect(with.graphics(), RECT{5, 5, 45, 45}, radius, 0xFFFFFFFFu, 0xFFFF0000u, 2.0f);
        FillRoundRect(without.graphics(), RECT{5, 5, 45, 45}, radius, 0xFFFFFFFFu, 0, 2.0f);
        EXPECT_EQ(with.Pixels()[25 * 50 + 5] & 0x00FFFFFFu, 0x00FF0000u) << radius;  // left edge
        EXPECT_EQ(without.Pixels()[25 * 50 + 5], 0xFFFFFFFFu) << radius;
        EXPECT_EQ(with.Pixels()[25 * 50 + 25], 0xFFFFFFFFu) << radius;  // fill inside
    }
}

TEST_F(PaintTest, TextFollowsTheAlignmentAndNeedsAFont) {
    std::unique_ptr<Gdiplus::Font> font = CreateUiFont(17.0f);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetLastStatus(), Gdiplus::Ok);
    EXPECT_EQ(font->GetSize(), 17.0f);
    EXPECT_EQ(font->GetUnit(), Gdiplus::UnitPixel);

    // Mean x of the drawn pixels for each alignment, inside a 300 x 40 rectangle at 10,10.
    double centres[3] = {};
    for (int alignment = 0; alignment < 3; ++alignment) {
        Canvas canvas(320, 60);
        DrawTextInRect(canvas.graphics(), L"Tamber 设置", font.get(), RECT{10, 10, 310, 50},
                       0xFF000000u, alignment);
        const std::vector<uint32_t> pixels = canvas.Pixels();
        double sum = 0, n = 0;
        for (int y = 0; y < 60; ++y) {
            for (int x = 0; x < 320; ++x) {
                if (pixels[static_cast<size_t>(y) * 320 + x] >> 24) {
                    EXPECT_TRUE(x >= 10 && x < 310 && y >= 10 && y < 50) << x << "," << y;
                    sum += x;
                    ++n;
                }
            }
        }
        ASSERT_GT(n, 0) << "alignment " << alignment << " drew nothing";
        centres[alignment] = sum / n;
    }
    EXPECT_LT(centres[0], 120.0);
    EXPECT_NEAR(centres[1], 160.0, 25.0);
    EXPECT_GT(centres[2], 200.0);

    Canvas empty(320, 60);
    DrawTextInRect(empty.graphics(), L"Tamber", nullptr, RECT{10, 10, 310, 50}, 0xFF000000u, 0);
    for (uint32_t pixel : empty.Pixels())
        ASSERT_EQ(pixel, 0u);
}

// The guard's two ends. Wine's GdiplusShutdown frees nothing a drawing thread
// would miss, so the crash of a shutdown under a thread still inside GDI+
// cannot happen here: what ends GDI+ is the seam, recorded and passed on.
std::vector<ULONG_PTR> endedTokens;
void WINGDIPAPI RecordShutdown(ULONG_PTR token) {
    endedTokens.push_back(token);
    Gdiplus::GdiplusShutdown(token);
}

TEST(GdiplusSession, EndsGdiplusUnlessReleased) {
    endedTokens.clear();
    {
        GdiplusSession session(&RecordShutdown);
        ASSERT_TRUE(session.ok());
    }
    EXPECT_EQ(endedTokens.size(), 1u) << "the scope's end shuts GDI+ down";
    {
        GdiplusSession session(&RecordShutdown);
        ASSERT_TRUE(session.ok());
        session.Release();
    }
    EXPECT_EQ(endedTokens.size(), 1u) << "released: GDI+ is left to the process exit";
}

TEST(ColorValues, ScaleLightnessAndHex) {
    EXPECT_EQ(ScaleColor(0xFFFF8A1Eu, 0.85f), 0xFFD87519u);
    EXPECT_EQ(ScaleColor(0xFFFF8A1Eu, 0.92f), 0xFFEA7E1Bu);
    EXPECT_EQ(ScaleColor(0x80FF8A1Eu, 0.85f), 0x80D87519u);  // alpha unchanged
    EXPECT_EQ(ScaleColor(0xFF808080u, 2.0f), 0xFF000000u);   // 256 keeps its low 8 bits

    const std::pair<uint32_t, bool> light[] = {
        {0xFFFFCC00u, true},  {0xFFFF8A1Eu, true},  {0xFF28C76Fu, true}, {0xFF2D7FF9u, false},
        {0xFFFF4D8Du, false}, {0xFF4B5563u, false}, {0x00FFFFFFu, true}, {0xFF000000u, false},
    };
    for (const auto& [color, isLight] : light)
        EXPECT_EQ(IsLightColor(color), isLight) << std::hex << color;

    EXPECT_EQ(FormatColorHex(0xFF2D7FF9u), L"#2D7FF9");
    EXPECT_EQ(FormatColorHex(0x00000A0Bu), L"#000A0B");
    EXPECT_EQ(FormatColorHex(0x12FFFFFFu), L"#FFFFFF");
}

// One source-over of premultiplied pixels for the canvas's laser and the
// annotated pictures: a table of the cases.
TEST(PremultipliedOver, Cases) {
    const struct {
        uint32_t top, under, expected;
    } cases[] = {
        {0xFF336699, 0xFF000000, 0xFF336699},  // opaque: the top alone
        {0x00000000, 0xFF123456, 0xFF123456},  // nothing on top
        {0x80800000, 0xFF0000FF, 0xFF80007F},  // half red over blue
        {0x80800000, 0x00000000, 0x80800000},  // over nothing: itself
        {0x40404040, 0x80808080, 0xA0A0A0A0},  // both translucent
        {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
        {0x80FF8080, 0xFFFFFFFF, 0xFFFFFFFF},  // clamped at 255
    };
    for (const auto& c : cases)
        EXPECT_EQ(PremultipliedOver(c.top, c.under), c.expected)
            << std::hex << c.top << " over " << c.under;
    EXPECT_EQ(ScalePremultiplied(0x80402010, 256), 0x80402010u) << "full opacity";
    EXPECT_EQ(ScalePremultiplied(0x80402010, 128), 0x40201008u);
    EXPECT_EQ(ScalePremultiplied(0xFFFFFFFF, 0), 0u);
}

}  // namespace
}  // namespace tpt
